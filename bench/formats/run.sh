#!/usr/bin/env bash
# Picture formats speed, in one run beside the peer tools:
#   <format>_page  a thumbnail page of 18 pictures (4000x3000, made from the same photos) as
#                  `kalmora-cli thumbnail --size 148 --out` against `vipsthumbnail -s 148` over
#                  the same files, one process each (target 0.6). Formats: HEIC, AVIF, JPEG XL,
#                  WebP, TIFF; a format the installed libvips cannot load is named and not
#                  compared.
#   raw_page       the same page of 18 DNGs (4000x3000 sensor data, 2000x1500 JPEG preview)
#                  from their previews against developing them with LibRaw's `dcraw_emu`
#                  (target 0.1).
#   heic_headers   `kalmora-cli info` (header reads, what Select by Size does) over 2,000 HEIC
#                  files (hard links to the 18) against decoding the same number of HEIC
#                  pictures once, taken per file from the page of 18 (target 0.05).
#   colour_cost    the JPEG page of 18 carrying a Display P3 profile against the same page
#                  without one (target 1.1: conversion adds at most 10%).
# Warm file cache, alternating runs, medians.  bench/formats/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
work=${TMPDIR:-/tmp}/kalmora-bench-formats
build="$root/build-bench-formats"
mkdir -p "$work"

"$root/scripts/deps.sh" libvips-tools libraw-bin time
for tool in vipsthumbnail dcraw_emu heif-enc avifenc cjxl convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing after installing the packages: cannot run" >&2; exit 1; }
done

cmake -S "$root/bench/formats" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kalmora_cli formats_tool -j2 >/dev/null
cli="$build/kalmora/src/kalmora-cli"
[ -x "$cli" ] || cli=$(find "$build" -name kalmora-cli -type f | head -1)
tool="$build/formats_tool"

# The 18 photos and each format made from them.
mkdir -p "$work/src"
for i in $(seq 1 18); do
  [ -f "$work/src/p$i.png" ] || "$tool" photo "$work/src/p$i.png" 4000 3000 "$i"
done
make_format() {  # ext command-template
  local ext=$1 dir="$work/$1"
  mkdir -p "$dir"
  for i in $(seq 1 18); do
    local in="$work/src/p$i.png" out="$dir/p$i.$ext"
    [ -f "$out" ] && continue
    case $ext in
      heic) heif-enc -q 80 "$in" -o "$out" >/dev/null ;;
      avif) avifenc -s 8 -q 70 "$in" "$out" >/dev/null ;;
      jxl) cjxl -d 1 -e 3 "$in" "$out" >/dev/null 2>&1 ;;
      webp) convert "$in" -quality 80 "$out" ;;
      tif) convert "$in" "$out" ;;
      jpg) convert "$in" -quality 90 "$out" ;;
      p3.jpg) convert "$in" -quality 90 -profile "$work/p3.icc" "$out" ;;
      dng) "$tool" dng "$out" 4000 3000 2000 1500 "$i" ;;
    esac
  done
}
[ -f "$work/p3.icc" ] || "$tool" p3 "$work/p3.icc"
for ext in heic avif jxl webp tif jpg p3.jpg dng; do
  echo "making 18 .$ext in $work/$ext" >&2
  make_format "$ext"
done

# Which formats the installed libvips loads.
loaders=$(vips -l foreign 2>/dev/null || true)
vips_loads() {  # ext
  case $1 in
    heic|avif) grep -qi heifload <<<"$loaders" ;;
    jxl) grep -qi jxlload <<<"$loaders" ;;
    webp) grep -qi webpload <<<"$loaders" ;;
    tif) grep -qi tiffload <<<"$loaders" ;;
    *) true ;;
  esac
}

out="$work/results.txt"
: >"$out"
timed() {  # name command...
  local name=$1 s e
  shift
  s=$(date +%s%N)
  "$@" >/dev/null 2>"$work/last.err" || { echo "failed: $*" >&2; cat "$work/last.err" >&2; exit 1; }
  e=$(date +%s%N)
  echo "RESULT $name $(awk -v n=$(( e - s )) 'BEGIN { printf "%.2f", n / 1e6 }')" >>"$out"
}
dcraw_all() { for f in "$@"; do dcraw_emu -w -o 1 -Z - "$f" >/dev/null; done; }

# 2,000 HEIC names for the header reads.
mkdir -p "$work/heic2000"
if [ "$(ls "$work/heic2000" | wc -l)" -ne 2000 ]; then
  rm -rf "$work/heic2000"; mkdir -p "$work/heic2000"
  for n in $(seq 1 2000); do ln "$work/heic/p$(( (n - 1) % 18 + 1 )).heic" "$work/heic2000/h$n.heic"; done
fi

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
unsupported=()
for ext in heic avif jxl webp tif jpg p3.jpg dng; do
  files=("$work/$ext"/*."${ext##*.}")
  cat "${files[@]}" >/dev/null
  tn="$work/tn-$ext"
  rm -rf "$tn"; mkdir -p "$tn/ours" "$tn/vips"
  "$cli" thumbnail "${files[@]}" --size 148 --out "$tn/ours" >/dev/null   # warm-up
  [ "$(ls "$tn/ours" | wc -l)" -eq 18 ] || { echo "expected 18 thumbnails of .$ext from kalmora-cli" >&2; exit 1; }
  peer=
  if [ "$ext" = dng ]; then
    peer=dcraw
  elif vips_loads "$ext"; then
    peer=vips
  else
    unsupported+=("$ext")
  fi
  for ((r = 0; r < runs; r++)); do
    timed "ours-$ext" "$cli" thumbnail "${files[@]}" --size 148 --out "$tn/ours"
    case $peer in
      vips) timed "vips-$ext" vipsthumbnail -s 148 -o "$tn/vips/%s.jpg" "${files[@]}" ;;
      dcraw) timed "dcraw-$ext" dcraw_all "${files[@]}" ;;
    esac
  done
done
heics=("$work/heic2000"/*.heic)
for ((r = 0; r < runs; r++)); do
  timed heic-headers "$cli" info "${heics[@]}"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
for ext in "${unsupported[@]}"; do
  echo "NOTE formats.${ext}_page: not compared: the installed libvips has no loader for .$ext (vips -l foreign)"
done

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    _, name, v = line.split()
    r.setdefault(name, []).append(float(v))
med = {k: statistics.median(v) for k, v in r.items()}
for k in sorted(med):
    print("median ms %-16s %.1f" % (k, med[k]))

def goal(name, ours, peer, what, target):
    ratio = ours / max(peer, 1e-9)
    print("GOAL formats.%s: %.1f ms vs %s %.1f ms = %.3f (target <= %s) %s"
          % (name, ours, what, peer, ratio, target, "PASS" if ratio <= target else "FAIL"))

for ext, name in (("heic", "heic"), ("avif", "avif"), ("jxl", "jxl"), ("webp", "webp"), ("tif", "tiff")):
    if "vips-" + ext in med:
        goal(name + "_page", med["ours-" + ext], med["vips-" + ext], "vipsthumbnail", 0.6)
goal("raw_page", med["ours-dng"], med["dcraw-dng"], "dcraw_emu full decode", 0.1)
# Decoding 2,000 HEIC pictures once, from the per-file cost of the page of 18.
goal("heic_headers", med["heic-headers"], med["ours-heic"] / 18 * 2000, "decoding 2000 HEIC", 0.05)
goal("colour_cost", med["ours-p3.jpg"], med["ours-jpg"], "the same JPEG page without profile", 1.1)
PY
