#!/usr/bin/env bash
# Holding the arrow key through a folder of 100 large pictures, in the gallery and in the
# full-screen viewer: the real program under Xvfb at 1920x1080, xdotool pressing the key 30
# times a second after a one-second pause, and the program's flip probe (KALMORA_FLIP_PROBE)
# noting each handled key and each frame that shows a new picture. For 24-megapixel JPEG,
# HEIC and camera RAW (DNG with a full-size preview):
#  - key to frame: the 95th percentile of the time from each key to the first frame that shows
#    its picture or a later one; and how far behind the last handled key any frame was;
#  - cold: the first picture of the folder, from the gallery asking for it to its frame,
#    beside `vipsthumbnail --size 1920x1080` of the same file (wall time, same run);
#  - memory: the largest resident size while flipping, against the prefetch budget + 150 MB.
# Ends with GOAL lines.
#   bench/flip/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init flip 3 "$@"
data="$work/data"
display=${FLIP_DISPLAY:-:94}
count=100
budget_mb=256

"$root/scripts/deps.sh" xvfb xauth python3 xdotool libvips-tools libx11-dev libxtst-dev
for tool in Xvfb xdotool vipsthumbnail vips heif-enc; do
  command -v "$tool" >/dev/null || { echo "GOAL flip.all: not measured ($tool is missing) FAIL"; exit 1; }
done

cmake -S "$root/bench/flip" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target Kalmora kalmora_help flip_make_dng flip_keys -j2 >/dev/null
program=$(find "$build" -type f -name Kalmora -perm -u+x | head -1)
make_dng=$(find "$build" -type f -name flip_make_dng -perm -u+x | head -1)
press_keys=$(find "$build" -type f -name flip_keys -perm -u+x | head -1)

# Four distinct photo-like pictures of 6000x4000 (smooth shapes and fine grain, so they
# compress as photos do), each under 25 names per format: the decoders work as hard on a
# copy as on another photo. HEIC and DNG take one (making 24 MP ones takes minutes here).
make_set() {  # format extension
  local dir="$data/$1"
  [ -f "$dir/p099.$2" ] && return 0
  mkdir -p "$dir" "$data/src"
  local kinds=4
  [ "$1" != jpeg ] && kinds=1
  for ((k = 0; k < kinds; k++)); do
    local src="$data/src/photo$k.jpg"
    if [ ! -f "$src" ]; then
      local low=()
      for c in 0 1 2; do
        vips gaussnoise "$data/src/low$k$c.v" 60 40 --mean 128 --sigma 50 --seed $((k * 3 + c + 1))
        low+=("$data/src/low$k$c.v")
      done
      vips bandjoin "${low[*]}" "$data/src/low$k.v"
      vips resize "$data/src/low$k.v" "$data/src/big$k.v" 100 --kernel cubic
      vips gaussnoise "$data/src/grain$k.v" 6000 4000 --mean 0 --sigma 8 --seed $((k + 11))
      vips add "$data/src/big$k.v" "$data/src/grain$k.v" "$data/src/sum$k.v"
      vips cast "$data/src/sum$k.v" "$data/src/u8$k.v" uchar
      vips copy "$data/src/u8$k.v" "$src[Q=90]"
    fi
    local one="$dir/one$k.$2"
    [ -f "$one" ] || case $1 in
      jpeg) cp "$src" "$one" ;;
      heic) heif-enc -q 80 -o "$one" "$src" >/dev/null ;;
      dng) "$make_dng" "$src" "$one" ;;
    esac
    [ -f "$one" ] || return 1
  done
  for ((i = 0; i < count; i++)); do
    cp "$dir/one$((i % kinds)).$2" "$dir/$(printf 'p%03d' $i).$2"
  done
  rm -f "$dir"/one*
}

out="$work/results.txt"
: >"$out"
formats=(${FLIP_FORMATS:-jpeg:jpg heic:heic dng:dng})
for f in "${formats[@]}"; do
  make_set "${f%%:*}" "${f##*:}" || echo "could not make the ${f%%:*} pictures" >&2
done
rm -f "$data"/src/*.v

Xvfb $display -ac -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill $xvfb 2>/dev/null || true
}
trap cleanup EXIT
sleep 2
export DISPLAY=$display

# Waits until the probe file holds n lines starting with what, or s seconds pass.
wait_for() {  # file what n seconds
  for _ in $(seq $(( $4 * 20 ))); do
    [ "$(grep -c "^$2 " "$1" 2>/dev/null || true)" -ge "$3" ] && return 0
    sleep 0.05
  done
  return 1
}
rss_mb() { awk '/VmRSS/ { printf "%d", $2 / 1024 }' "/proc/$1/status" 2>/dev/null || echo 0; }

press_held() {  # probe; presses of the arrow key at 30 a second, the resident size sampled meanwhile
  local peak=0 now
  # Not xdotool's --delay, which waits after each key however late it was sent: the presses
  # keep to their schedule, and each one's send time goes to the probe file for the latency.
  "$press_keys" Right $((count - 1)) 30 "$1" &
  local keys=$!
  while kill -0 $keys 2>/dev/null; do
    now=$(rss_mb "$app"); [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.1
  done
  sleep 2
  now=$(rss_mb "$app"); [ "$now" -gt "$peak" ] && peak=$now
  echo "$peak"
}

for f in "${formats[@]}"; do
  name=${f%%:*} ext=${f##*:}
  first="$data/$name/p000.$ext"
  [ -f "$data/$name/p099.$ext" ] || { echo "RESULT $name missing" >>"$out"; continue; }
  for ((r = 0; r < runs; r++)); do
    # The peer first, so both read the file from the page cache.
    vipsthumbnail --size 1920x1080 "$first" -o "$work/peer.jpg" >/dev/null 2>&1 || true
    s=$(date +%s%N)
    if vipsthumbnail --size 1920x1080 "$first" -o "$work/peer.jpg" >/dev/null 2>&1; then
      e=$(date +%s%N)
      echo "RESULT $name peer $(( (e - s) / 1000 ))" >>"$out"
    else
      echo "RESULT $name peer-failed" >>"$out"
    fi

    cfg=$(mktemp -d "$work/cfg.XXXX")
    mkdir -p "$cfg/Kalmora"
    printf '[ViewStyle]\r\nPage=1\r\n[Viewer]\r\nPrefetchMB=%d\r\n' $budget_mb >"$cfg/Kalmora/Settings.cfg"
    probe="$work/probe-$name-$r.txt"
    : >"$probe"
    KALMORA_FLIP_PROBE="$probe" XDG_CONFIG_HOME="$cfg" "$program" "$first" >/dev/null 2>&1 &
    app=$!
    wait_for "$probe" FRAME 1 30 || { echo "no first picture for $name" >&2; kill $app; app=; continue; }
    sleep 1
    # The Next button's key gives the gallery the focus (and steps once); then the arrow held.
    # No window manager: the window is given the keyboard by hand.
    for w in $(xdotool search --onlyvisible --pid "$app"); do xdotool windowfocus --sync "$w" || true; done
    xdotool key alt+n
    sleep 1
    echo "PHASE gallery" >>"$probe"
    gallery_peak=$(press_held "$probe")
    echo "RESULT $name gallery-rss $gallery_peak" >>"$out"
    # A click on the picture opens the viewer on it; the arrow held again.
    echo "PHASE viewer-open" >>"$probe"
    windows=$(xdotool search --onlyvisible --pid "$app" | wc -l)
    xdotool mousemove 960 500 click 1
    # The viewer is a window of its own, up once its picture is decoded (seconds for a large
    # HEIC, while the gallery may still paint a picture it was decoding): the keys wait for it.
    for _ in $(seq 600); do
      [ "$(xdotool search --onlyvisible --pid "$app" | wc -l)" -gt "$windows" ] && break
      sleep 0.05
    done
    frames=$(grep -c '^FRAME ' "$probe")
    wait_for "$probe" FRAME $((frames + 1)) 5 || true
    [ "$(xdotool search --onlyvisible --pid "$app" | wc -l)" -gt "$windows" ] || echo "the viewer did not open for $name" >&2
    sleep 1
    echo "PHASE viewer" >>"$probe"
    viewer_peak=$(press_held "$probe")
    echo "RESULT $name viewer-rss $viewer_peak" >>"$out"
    xdotool key Escape
    import_shot="$work/shot-$name-$r.png"
    command -v import >/dev/null && import -window root "$import_shot" 2>/dev/null || true
    kill $app 2>/dev/null || true
    wait $app 2>/dev/null || true
    app=
    rm -rf "$cfg"
    python3 "$root/bench/flip/probe.py" "$probe" "$name" $count >>"$out"
  done
done
cat "$out"
echo "load: $(uptime)"

python3 - "$out" $budget_mb <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) >= 4 and f[0] == "RESULT":
        r.setdefault((f[1], f[2]), []).append(float(f[3]))
budget = int(sys.argv[2])
print()
def goal(name, ours, peer, ratio, target, ok):
    print("GOAL flip.%s: %s vs %s = %.2f (target %s) %s" % (name, ours, peer, ratio, target, "PASS" if ok else "FAIL"))
for fmt in ("jpeg", "heic", "dng"):
    if (fmt, "gallery-p95") not in r:
        print("GOAL flip.%s: not measured (no pictures or no frames) FAIL" % fmt)
        continue
    for view in ("gallery", "viewer"):
        keys = min(r.get((fmt, view + "-keys"), [0]))
        if keys < 90:
            # The key did not reach the view: no figure of flipping to stand on.
            print("GOAL flip.%s_%s: not measured (%d of 99 keys handled) FAIL" % (fmt, view, keys))
            continue
        p95 = max(r[(fmt, view + "-p95")])
        goal("%s_%s_key_to_frame_p95" % (fmt, view), "%.1f ms" % p95, "limit 16 ms", p95 / 16, "<= 1", p95 <= 16)
        behind = max(r[(fmt, view + "-behind")])
        goal("%s_%s_steps_behind" % (fmt, view), "%d" % behind, "limit 1", behind / 1, "<= 1", behind <= 1)
        rss = max(r[(fmt, view + "-rss")])
        goal("%s_%s_rss" % (fmt, view), "%d MB" % rss, "budget + 150 = %d MB" % (budget + 150), rss / (budget + 150),
             "<= 1", rss <= budget + 150)
    cold = statistics.median(r[(fmt, "cold")])
    if (fmt, "peer") in r:
        peer = statistics.median(r[(fmt, "peer")]) / 1000
        goal("%s_cold" % fmt, "%.0f ms" % cold, "vipsthumbnail %.0f ms" % peer, cold / peer, "<= 1.0", cold <= peer)
    else:
        print("GOAL flip.%s_cold: %.0f ms vs vipsthumbnail not measured (it cannot read this file) FAIL" % (fmt, cold))
PY
