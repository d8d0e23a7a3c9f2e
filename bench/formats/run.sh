#!/usr/bin/env bash
# Picture formats speed, in one run beside the peer tools:
#   <format>_page  a thumbnail page of 18 pictures (4000x3000, made from the same photos) as
#                  `kalmora-cli thumbnail --size 148 --out` against `vipsthumbnail -s 148` over
#                  the same files, one process each (target 0.6). Formats: HEIC, AVIF, JPEG XL,
#                  WebP, TIFF. A format the installed libvips does not load with its own loader
#                  for it (it could fall back to another, e.g. ImageMagick's) is named in a NOTE
#                  line and not compared.
#   raw_page       the same page of 18 DNGs (4000x3000 sensor data, 2000x1500 JPEG preview)
#                  from their previews against developing them with LibRaw's `dcraw_emu`
#                  (target 0.1).
#   heic_headers   `kalmora-cli info` (header reads, what Select by Size does) over 2,000 HEIC
#                  files (hard links to the 18) against decoding the same number of HEIC
#                  pictures once, taken per file from the page of 18 (target 0.05).
#   colour_cost    the JPEG page of 18 carrying a Display P3 profile against the same page
#                  without one (target 1.1: conversion adds at most 10%).
# The HEIC files are encoded with x265's fastest preset: its default takes minutes a picture
# on these photos, and the decoder's work is alike. Warm file cache, alternating runs, medians
# of wall time; CPU time (user + system) is printed beside it.  bench/formats/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init formats 5 "$@"

"$root/scripts/deps.sh" libvips-tools libraw-bin time
for tool in vipsthumbnail vipsheader dcraw_emu heif-enc avifenc cjxl convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing after installing the packages: cannot run" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

bench_build kalmora_cli formats_tool
cli=$(find "$build" -name kalmora-cli -type f -perm -u+x | head -1)
tool="$build/formats_tool"

# The 18 photos and each format made from them; a file is written under another name and
# renamed when whole, so that a run cut short leaves none half made.
mkdir -p "$work/src"
for i in $(seq 1 18); do
  [ -f "$work/src/p$i.png" ] || "$tool" photo "$work/src/p$i.png" 4000 3000 "$i"
done
[ -f "$work/p3.icc" ] || "$tool" p3 "$work/p3.icc"
make_format() {  # ext
  local ext=$1 dir="$work/$1"
  mkdir -p "$dir"
  for i in $(seq 1 18); do
    local in="$work/src/p$i.png" out="$dir/p$i.$ext"
    [ -f "$out" ] && continue
    case $ext in
      heic) heif-enc -q 80 -p preset=ultrafast "$in" -o "$out.part" >/dev/null ;;
      avif) avifenc -s 8 --min 20 --max 30 "$in" "$out.part" >/dev/null ;;
      jxl) cjxl -d 1 -e 3 "$in" "$out.part" >/dev/null 2>&1 ;;
      webp) convert "$in" -quality 80 "webp:$out.part" ;;
      tif) convert "$in" "tiff:$out.part" ;;
      jpg) convert "$in" -quality 90 "jpeg:$out.part" ;;
      p3.jpg) convert "$in" -quality 90 -profile "$work/p3.icc" "jpeg:$out.part" ;;
      dng) "$tool" dng "$out.part" 4000 3000 2000 1500 "$i" ;;
    esac
    mv "$out.part" "$out"
  done
}
for ext in heic avif jxl webp tif jpg p3.jpg dng; do
  echo "making 18 .$ext in $work/$ext" >&2
  make_format "$ext"
done

# The loader libvips picks for each format; another than its own would measure a fallback.
vips_loader() {  # ext
  case $1 in
    heic|avif) echo heifload ;;
    jxl) echo jxlload ;;
    webp) echo webpload ;;
    tif) echo tiffload ;;
    *) echo jpegload ;;
  esac
}

out="$work/results.txt"
: >"$out"
dcraw_all() { bash -c 'for f; do dcraw_emu -w -o 1 -Z - "$f" >/dev/null || exit 1; done' dcraw "$@"; }

# 2,000 HEIC names for the header reads.
mkdir -p "$work/heic2000"
if [ "$(ls "$work/heic2000" | wc -l)" -ne 2000 ]; then
  rm -rf "$work/heic2000"; mkdir -p "$work/heic2000"
  for n in $(seq 1 2000); do ln "$work/heic/p$(( (n - 1) % 18 + 1 )).heic" "$work/heic2000/h$n.heic"; done
fi

echo "load average before: $(bench_load)"
notes=()
for ext in heic avif jxl webp tif jpg p3.jpg dng; do
  files=("$work/$ext"/*."${ext##*.}")
  cat "${files[@]}" >/dev/null
  tn="$work/tn-$ext"
  rm -rf "$tn"; mkdir -p "$tn/ours" "$tn/vips"
  "$cli" thumbnail "${files[@]}" --size 148 --out "$tn/ours" >/dev/null   # warm-up
  [ "$(ls "$tn/ours" | wc -l)" -eq 18 ] || { echo "expected 18 thumbnails of .$ext from kalmora-cli" >&2; exit 1; }
  peer=
  if [ "$ext" = dng ]; then
    dcraw_all "${files[0]}" || { echo "dcraw_emu cannot develop ${files[0]}" >&2; exit 1; }
    peer=dcraw
  else
    want=$(vips_loader "$ext")
    got=$(vipsheader -f vips-loader "${files[0]}" 2>/dev/null || echo "no loader")
    if [ "$got" = "$want" ]; then
      peer=vips
    else
      notes+=("NOTE formats.${ext}_page: not compared: the installed libvips loads .$ext with $got, not $want")
    fi
  fi
  for ((r = 0; r < runs; r++)); do
    bench_timed "$out" "ours-$ext" "$cli" thumbnail "${files[@]}" --size 148 --out "$tn/ours"
    case $peer in
      vips) bench_timed "$out" "vips-$ext" vipsthumbnail -s 148 -o "$tn/vips/%s.jpg" "${files[@]}" ;;
      dcraw) bench_timed "$out" "dcraw-$ext" dcraw_all "${files[@]}" ;;
    esac
  done
  echo "  .$ext done, load $(bench_load)" >&2
done
heics=("$work/heic2000"/*.heic)
for ((r = 0; r < runs; r++)); do
  bench_timed "$out" heic-headers "$cli" info "${heics[@]}"
done
echo "load average after: $(bench_load)"
for note in "${notes[@]}"; do
  echo "$note"
done

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    _, name, v = line.split()
    r.setdefault(name, []).append(float(v))
med = {k: statistics.median(v) for k, v in r.items()}
for k in sorted(med):
    if not k.startswith("cpu-"):
        print("median ms %-16s wall %8.1f  CPU %8.1f" % (k, med[k], med["cpu-" + k]))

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
