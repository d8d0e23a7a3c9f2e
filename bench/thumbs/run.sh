#!/usr/bin/env bash
# Thumbnail page speed: a page of 18 pictures (4000x3000 JPEG quality 90, and 2000x1500 PNG)
# made into 148-pixel thumbnails by our loader and by vipsthumbnail -s 148, in the same run.
# Equal work on both sides: one process over all 18 files, each writing its 18 thumbnails
# as JPEG files, both timed from outside the same way (wall time from start to exit, CPU
# time by /usr/bin/time); warm cache, alternating runs, medians. Ends with GOAL lines.
#   bench/thumbs/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-7}
work=${TMPDIR:-/tmp}/kalmora-bench-thumbs
build="$root/build-bench-thumbs"
mkdir -p "$work"

# The build needs, the peer tool (libvips-tools) and /usr/bin/time.
"$root/scripts/deps.sh" libvips-tools time
if ! command -v vipsthumbnail >/dev/null; then
  echo "vipsthumbnail missing after installing libvips-tools: cannot compare" >&2
  exit 1
fi
if [ ! -e "$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)/imageformats/libqjpeg.so" ]; then
  echo "note: Qt's JPEG image plugin was not found; JPEG pictures may fail to decode" >&2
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

# Runs a command once; appends "RESULT <name> <wall ms>" and "RESULT cpu-<name> <cpu ms>".
timed() {  # name command...
  local name=$1 s e cpu
  shift
  s=$(date +%s%N)
  cpu=$( { /usr/bin/time -f "TIME %U %S" "$@" >/dev/null; } 2>&1 | grep '^TIME' | tail -1)
  e=$(date +%s%N)
  echo "RESULT $name $(awk -v n=$(( e - s )) 'BEGIN { printf "%.2f", n / 1e6 }')" >>"$out"
  echo "RESULT cpu-$name $(echo "$cpu" | awk '{ printf "%.2f", ($2 + $3) * 1000 }')" >>"$out"
}

out="$work/results.txt"
: >"$out"
for ext in jpg png; do
  files=("$work/$ext"/*."$ext")
  cat "${files[@]}" >/dev/null
  tn="$work/tn-vips-$ext" ours="$work/tn-ours-$ext"
  rm -rf "$tn" "$ours"
  mkdir -p "$tn" "$ours"
  # One warm-up each, then alternate so that noise falls on both sides alike.
  vipsthumbnail -s 148 -o "$tn/%s.jpg" "${files[@]}"
  "$bench" page "$work/$ext" "$ext" 1 0 "$ours" >/dev/null
  for ((r = 0; r < runs; r++)); do
    timed "vips-$ext" vipsthumbnail -s 148 -o "$tn/%s.jpg" "${files[@]}"
    timed "ours-$ext" "$bench" page "$work/$ext" "$ext" 1 0 "$ours"
    timed "ours1-$ext" "$bench" page "$work/$ext" "$ext" 1 1 "$ours"
  done
  [ "$(ls "$ours" | wc -l)" -eq 18 ] && [ "$(ls "$tn" | wc -l)" -eq 18 ] \
    || { echo "expected 18 thumbnails from each side for .$ext" >&2; exit 1; }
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
    print("median ms, 18 .%s to 18 thumbnail files, whole process: ours %.1f (one thread %.1f), vipsthumbnail %.1f; %s cores"
          % (ext, med["ours-" + ext], med["ours1-" + ext], med["vips-" + ext], sys.argv[2]))
    print("  CPU time: ours %.1f, vipsthumbnail %.1f (a busy machine leaves little of the second core)"
          % (med["cpu-ours-" + ext], med["cpu-vips-" + ext]))
for ext, name in (("jpg", "jpeg_page"), ("png", "png_page")):
    ours, peer = med["ours-" + ext], med["vips-" + ext]
    ratio = ours / peer
    print("GOAL thumbs.%s: %.1f ms vs vipsthumbnail %.1f ms = %.2f (target <= 0.6) %s"
          % (name, ours, peer, ratio, "PASS" if ratio <= 0.6 else "FAIL"))
PY
