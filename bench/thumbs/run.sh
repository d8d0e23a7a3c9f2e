#!/usr/bin/env bash
# Thumbnail page speed: a page of 18 pictures (4000x3000 JPEG quality 90, and 2000x1500 PNG)
# built as the thumbnail page builds it, beside vipsthumbnail -s 148 on the same files, in
# the same run (warm cache, alternating, medians of wall time; CPU times shown beside them).
# Ends with GOAL lines.
#   bench/thumbs/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-7}
work=${TMPDIR:-/tmp}/kalmora-bench-thumbs
build="$root/build-bench-thumbs"
mkdir -p "$work"

if ! command -v vipsthumbnail >/dev/null; then
  echo "vipsthumbnail missing: install libvips-tools" >&2
  exit 1
fi

cmake -S "$root/bench/thumbs" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target thumbs_bench -j2 >/dev/null
bench="$build/thumbs_bench"

make_set() {  # ext width height
  local dir="$work/$1"
  if [ "$(find "$dir" -name "*.$1" 2>/dev/null | wc -l)" -ne 18 ]; then
    rm -rf "$dir"
    echo "making 18 pictures $2x$3 .$1 in $dir"
    "$bench" make "$dir" "$1" 18 "$2" "$3"
  fi
}
make_set jpg 4000 3000
make_set png 2000 1500

out="$work/results.txt"
: >"$out"
for ext in jpg png; do
  files=("$work/$ext"/*."$ext")
  cat "${files[@]}" >/dev/null
  tn="$work/tn-$ext"
  mkdir -p "$tn"
  # One warm-up each, then alternate so that noise falls on both sides alike.
  vipsthumbnail -s 148 -o "$tn/%s.jpg" "${files[@]}"
  "$bench" page "$work/$ext" "$ext" 1 >/dev/null
  for ((r = 0; r < runs; r++)); do
    s=$(date +%s%N)
    cpu=$( { /usr/bin/time -f "%U %S" vipsthumbnail -s 148 -o "$tn/%s.jpg" "${files[@]}"; } 2>&1 | tail -1)
    e=$(date +%s%N)
    echo "RESULT vips-$ext $(awk -v n=$(( e - s )) 'BEGIN { printf "%.2f", n / 1e6 }')" >>"$out"
    echo "RESULT cpu-vips-$ext $(echo "$cpu" | awk '{ printf "%.2f", ($1 + $2) * 1000 }')" >>"$out"
    "$bench" page "$work/$ext" "$ext" 1 >>"$out"
    "$bench" page "$work/$ext" "$ext" 1 1 | sed "s/ours-$ext/ours1-$ext/" >>"$out"
  done
done

python3 - "$out" "$(nproc)" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        _, name, v = line.split()
        r.setdefault(name, []).append(float(v))
med = {k: statistics.median(v) for k, v in r.items()}
print()
for ext in ("jpg", "png"):
    print("median ms, page of 18 .%s: ours %.1f (one thread %.1f), vipsthumbnail %.1f; %s cores"
          % (ext, med["ours-" + ext], med["ours1-" + ext], med["vips-" + ext], sys.argv[2]))
    print("  CPU time: ours %.1f, vipsthumbnail %.1f (a busy machine leaves little of the second core)"
          % (med["cpu-ours-" + ext], med["cpu-vips-" + ext]))
for ext, name in (("jpg", "jpeg_page"), ("png", "png_page")):
    ours, peer = med["ours-" + ext], med["vips-" + ext]
    ratio = ours / peer
    print("GOAL thumbs.%s: %.1f ms vs vipsthumbnail %.1f ms = %.2f (target <= 0.6) %s"
          % (name, ours, peer, ratio, "PASS" if ratio <= 0.6 else "FAIL"))
PY
