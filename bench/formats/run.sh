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
# of wall time; CPU time (user + system) is printed beside it.
# Every command has a time limit (FORMATS_LIMIT seconds, 900 by default) so that the run ends
# unattended on a loaded machine: a side cut short counts as the limit, its GOAL line says so
# (for ours a lower bound, so a FAIL; for the peer an upper bound on the ratio), and every
# GOAL line is printed whatever happened.  bench/formats/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init formats 3 "$@"
limit=${FORMATS_LIMIT:-900}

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
# bench_timed under the limit; a command cut short is recorded at the limit and marked.
timed() {  # name command...
  local name=$1
  shift
  if ! (bench_timed "$out" "$name" timeout -k 10 "$limit" "$@"); then
    echo "  $name: failed or cut short after ${limit} s" >&2
    echo "RESULT $name $((limit * 1000))" >>"$out"
    echo "RESULT cpu-$name $((limit * 1000))" >>"$out"
    echo "RESULT cut-$name 1" >>"$out"
  fi
}
# A command, not a function: /usr/bin/time and timeout run programs.
dcraw_all=(bash -c 'for f; do dcraw_emu -w -o 1 -Z - "$f" >/dev/null || exit 1; done' dcraw)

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
  timeout -k 10 "$limit" "$cli" thumbnail "${files[@]}" --size 148 --out "$tn/ours" >/dev/null || true   # warm-up
  [ "$(ls "$tn/ours" | wc -l)" -eq 18 ] || echo "  expected 18 thumbnails of .$ext from kalmora-cli, got $(ls "$tn/ours" | wc -l)" >&2
  peer=
  if [ "$ext" = dng ]; then
    if "${dcraw_all[@]}" "${files[0]}"; then
      peer=dcraw
    else
      notes+=("NOTE formats.raw_page: not compared: dcraw_emu cannot develop ${files[0]}")
    fi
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
    timed "ours-$ext" "$cli" thumbnail "${files[@]}" --size 148 --out "$tn/ours"
    case $peer in
      vips) timed "vips-$ext" vipsthumbnail -s 148 -o "$tn/vips/%s.jpg" "${files[@]}" ;;
      dcraw) timed "dcraw-$ext" "${dcraw_all[@]}" "${files[@]}" ;;
    esac
  done
  echo "  .$ext done, load $(bench_load)" >&2
done
heics=("$work/heic2000"/*.heic)
for ((r = 0; r < runs; r++)); do
  timed heic-headers "$cli" info "${heics[@]}"
done
echo "load average after: $(bench_load)"
for note in ${notes[@]+"${notes[@]}"}; do
  echo "$note"
done

python3 - "$out" <<'PY'
import statistics, sys
r, cut = {}, set()
for line in open(sys.argv[1]):
    _, name, v = line.split()
    if name.startswith("cut-"):
        cut.add(name[4:])
    else:
        r.setdefault(name, []).append(float(v))
med = {k: statistics.median(v) for k, v in r.items()}
for k in sorted(med):
    if not k.startswith("cpu-"):
        print("median ms %-16s wall %8.1f  CPU %8.1f%s" % (k, med[k], med["cpu-" + k], "  (a run cut short)" if k in cut else ""))

def goal(name, ours_key, peer_key, what, target, peer_scale=1.0):
    # Every goal prints a line: a side that never ran or was cut short says so.
    if ours_key not in med or peer_key not in med:
        print("GOAL formats.%s: not measured (%s) FAIL" % (name, ours_key if ours_key not in med else peer_key))
        return
    for unit, prefix in (("ms", ""), ("ms CPU", "cpu-")):
        ours, peer = med[prefix + ours_key], med[prefix + peer_key] * peer_scale
        ratio = ours / max(peer, 1e-9)
        note = ""
        if ours_key in cut:
            note, ok = " (ours cut short: at least this)", False
        else:
            ok = ratio <= target
            if peer_key in cut:
                note = " (peer cut short: at most this)"
        print("GOAL formats.%s%s: %.1f %s vs %s %.1f %s = %.3f (target <= %s)%s %s"
              % (name, "_cpu" if prefix else "", ours, unit, what, peer, unit, ratio, target, note,
                 "PASS" if ok else "FAIL"))

for ext, name in (("heic", "heic"), ("avif", "avif"), ("jxl", "jxl"), ("webp", "webp"), ("tif", "tiff")):
    goal(name + "_page", "ours-" + ext, "vips-" + ext, "vipsthumbnail", 0.6)
goal("raw_page", "ours-dng", "dcraw-dng", "dcraw_emu full decode", 0.1)
# Decoding 2,000 HEIC pictures once, from the per-file cost of the page of 18.
goal("heic_headers", "heic-headers", "ours-heic", "decoding 2000 HEIC", 0.05, 2000 / 18)
goal("colour_cost", "ours-p3.jpg", "ours-jpg", "the same JPEG page without profile", 1.1)
PY
