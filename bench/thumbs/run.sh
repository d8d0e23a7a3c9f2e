#!/usr/bin/env bash
# Thumbnail page speed: a page of 18 pictures (4000x3000 JPEG quality 90, 2000x1500 PNG and
# 4096x4096 WebP) made into 148-pixel thumbnails by our page loader and by vipsthumbnail -s 148,
# in the same run. Both sides are one process over all 18 files that writes its thumbnails,
# timed from outside the same way: wall time from start to exit (CPU time by /usr/bin/time);
# warm file cache, alternating runs, medians.
#   first:   an empty shared thumbnail cache; ours decodes and writes the 18 cache PNGs
#            (the program's own writes), vipsthumbnail writes 18 JPEG files.
#   second:  the same page again, from the cache the first showing filled.
#   foreign: the cache holds thumbnails vipsthumbnail made (-s 256 PNG, given their cache
#            names and keys by `thumbs_bench adopt`, its encoding kept), against decoding
#            without cache.
#   start:   each program started and ended with no picture to do: `thumbs_bench noop`
#            (exits once its QGuiApplication is made) and vipsthumbnail given no file
#            (starts libvips and exits). Timed the same way, in the same loop as the
#            figures it is taken from, so that both see the same load.
# The GOAL lines compare wall times (target 0.4) and CPU times (user + system, target 0.7),
# both net of each side's own start: a page shown from the
# cache takes a few tens of milliseconds, less than starting either process, and the running
# program never pays that start when a user comes back to a folder. The whole-process
# figures are printed as well, and the load average before and after: on a machine busy
# with other work the wall times measure shares of the processor more than either program.
#   bench/thumbs/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init thumbs 7 "$@"

# The build needs, the peer tool (libvips-tools) and /usr/bin/time.
"$root/scripts/deps.sh" libvips-tools time
if ! command -v vipsthumbnail >/dev/null; then
  echo "vipsthumbnail missing after installing libvips-tools: cannot compare" >&2
  exit 1
fi
if [ ! -e "$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)/imageformats/libqjpeg.so" ]; then
  echo "note: Qt's JPEG image plugin was not found; JPEG pictures may fail to decode" >&2
fi

bench_build thumbs_bench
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
make_set webp 4096 4096
if ! pkg-config --exists libwebp; then
  echo "note: libwebp missing: WebP thumbnails come from the toolkit's reader" >&2
fi

timed() { bench_timed "$out" "$@"; }

out="$work/results.txt"
cache="$work/cache/thumbnails"
: >"$out"
echo "load average before: $(bench_load)"
for ext in jpg png webp; do
  files=("$work/$ext"/*."$ext")
  cat "${files[@]}" >/dev/null
  tn="$work/tn-vips-$ext"
  rm -rf "$tn" "$work/cache"
  mkdir -p "$tn"
  # One warm-up each, then alternate so that noise falls on both sides alike.
  vipsthumbnail -s 148 -o "$tn/%s.jpg" "${files[@]}"
  "$bench" page "$work/$ext" "$ext" 1 0 - "$cache" >/dev/null
  for ((r = 0; r < runs; r++)); do
    timed "start-vips-$ext" vipsthumbnail -s 148 -o "$tn/%s.jpg"
    timed "start-ours-$ext" "$bench" noop
    timed "vips-$ext" vipsthumbnail -s 148 -o "$tn/%s.jpg" "${files[@]}"
    rm -rf "$work/cache"
    timed "first-$ext" "$bench" page "$work/$ext" "$ext" 1 0 - "$cache"
    timed "second-$ext" "$bench" page "$work/$ext" "$ext" 1 0 - "$cache"
  done
  [ "$(find "$cache/large" -name '*.png' | wc -l)" -eq 18 ] && [ "$(ls "$tn" | wc -l)" -eq 18 ] \
    || { echo "expected 18 thumbnails from each side for .$ext" >&2; exit 1; }
done

# Thumbnails another program made: vipsthumbnail's PNGs at the large size, given their keys.
files=("$work/jpg"/*.jpg)
rm -rf "$work/cache" "$work/tn-foreign"
mkdir -p "$work/tn-foreign"
vipsthumbnail -s 256 -o "$work/tn-foreign/%s.png" "${files[@]}"
"$bench" adopt "$cache" 256 "$work/tn-foreign" "${files[@]}"
"$bench" page "$work/jpg" jpg 1 0 - "$cache" >/dev/null
for ((r = 0; r < runs; r++)); do
  timed start-ours-foreign "$bench" noop
  timed "foreign-jpg" "$bench" page "$work/jpg" jpg 1 0 - "$cache"
  timed "decode-jpg" "$bench" page "$work/jpg" jpg 1 0
done
[ "$(find "$cache/large" -name '*.png' | wc -l)" -eq 18 ] || { echo "the adopted thumbnails were replaced" >&2; exit 1; }

echo "load average after: $(bench_load)"
python3 - "$out" "$(nproc)" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        _, name, v = line.split()
        r.setdefault(name, []).append(float(v))
med = {k: statistics.median(v) for k, v in r.items()}
print()
for phase in ("jpg", "png", "webp"):
    print("median ms, start with no work (.%s loop): ours %.1f (CPU %.1f), vipsthumbnail %.1f (CPU %.1f); %s cores"
          % (phase, med["start-ours-" + phase], med["cpu-start-ours-" + phase], med["start-vips-" + phase],
             med["cpu-start-vips-" + phase], sys.argv[2]))
for ext in ("jpg", "png", "webp"):
    print("median ms, 18 .%s, whole process: first showing %.1f (CPU %.1f), second %.1f (CPU %.1f), vipsthumbnail %.1f (CPU %.1f)"
          % (ext, med["first-" + ext], med["cpu-first-" + ext], med["second-" + ext], med["cpu-second-" + ext],
             med["vips-" + ext], med["cpu-vips-" + ext]))
print("median ms, 18 .jpg, whole process: from vipsthumbnail's cached thumbnails %.1f, decoded without cache %.1f; start %.1f"
      % (med["foreign-jpg"], med["decode-jpg"], med["start-ours-foreign"]))

def net(name, start):
    return med[name] - med[start]

def goal(name, ours, peer, what, target):
    # A figure at or below its side's start is within the noise of starting: counted as 0.
    ours, peer = max(ours, 0.0), max(peer, 1e-9)
    ratio = ours / peer
    print("GOAL thumbs.%s: %.1f ms vs %s %.1f ms = %.3f (target <= %s) %s"
          % (name, ours, what, peer, ratio, target, "PASS" if ratio <= target else "FAIL"))

print("net of each side's own start:")
for ext, name in (("jpg", "jpeg"), ("png", "png"), ("webp", "webp")):
    goal(name + "_page", net("first-" + ext, "start-ours-" + ext), net("vips-" + ext, "start-vips-" + ext),
         "vipsthumbnail", 0.4)
for ext, name in (("jpg", "jpeg"), ("png", "png"), ("webp", "webp")):
    goal(name + "_page_cpu", net("cpu-first-" + ext, "cpu-start-ours-" + ext),
         net("cpu-vips-" + ext, "cpu-start-vips-" + ext), "vipsthumbnail CPU", 0.7)
for ext, name in (("jpg", "jpeg"), ("png", "png"), ("webp", "webp")):
    second, first = net("second-" + ext, "start-ours-" + ext), net("first-" + ext, "start-ours-" + ext)
    goal(name + "_second_vs_first", second, first, "first showing", 0.1)
    goal(name + "_second_vs_vips", second, net("vips-" + ext, "start-vips-" + ext), "vipsthumbnail", 0.05)
goal("foreign_cache", net("foreign-jpg", "start-ours-foreign"), net("decode-jpg", "start-ours-foreign"), "decoding", 0.1)
PY
