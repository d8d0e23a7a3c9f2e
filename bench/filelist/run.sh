#!/usr/bin/env bash
# BuildFileList of the real main window (offscreen) over 1,000 and 10,000 pictures with a
# tag file of 20 tags x 500 paths, beside `ls -l` over the same folder in the same run;
# and the start-up to a painted window with the 10,000-picture folder restored.
# The 10,000-row build and ls -l are timed again with a busy loop keeping the other core
# loaded. Ends with GOAL lines: 10,000 rows at most 12x 1,000; at most 0.5x ls -l, both with
# the other core idle and loaded.
#   bench/filelist/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init filelist 5 "$@"
data="$work/data"
mkdir -p "$data"

# The build tools and Qt; ls (the peer) comes with the system.
"$root/scripts/deps.sh" python3

bench_build filelist_bench

# Pictures: one small real JPEG under 11,000 names; the list only looks at names and existence.
python3 - "$data" <<'PY'
import os, shutil, sys, base64
data = sys.argv[1]
jpeg = base64.b64decode(
    "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////////////"
    "////////////////////////2wBDAf//////////////////////////////////////////////////////////////////"
    "////////////////////wAARCAABAAEDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAP/xAAUEAEAAAAAAAAAAAAAAAAA"
    "AAAA/8QAFAEBAAAAAAAAAAAAAAAAAAAAAP/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/AKAA/9k=")
for n in (1000, 10000):
    folder = os.path.join(data, "pics%d" % n)
    os.makedirs(folder, exist_ok=True)
    if len(os.listdir(folder)) < n:
        for i in range(n):
            with open(os.path.join(folder, "picture%05d.jpg" % i), "wb") as f:
                f.write(jpeg)
config = os.path.join(data, "config", "Kalmora")
os.makedirs(config, exist_ok=True)
# 20 tags of 500 paths each, spread over the 10,000 pictures (tags overlap on some files).
lines = ["[TagRegistry]", "Count=20"] + ["%d=Tag%02d" % (t + 1, t) for t in range(20)] + [""]
for t in range(20):
    lines += ["[Tag_Tag%02d]" % t, "Count=500"]
    lines += ["%d=%s/pics10000/picture%05d.jpg" % (k + 1, data, (t * 397 + k * 19) % 10000) for k in range(500)]
    lines.append("")
open(os.path.join(config, "TagRegistry.cfg"), "w", newline="\r\n").write("\n".join(lines) + "\n")
home = os.path.join(data, "home")
os.makedirs(home, exist_ok=True)
prog = os.path.join(data, "program", "Help")
os.makedirs(prog, exist_ok=True)
PY
cp -r "$root/help/." "$data/program/Help/"

export XDG_CONFIG_HOME="$data/config" HOME="$data/home" QT_QPA_PLATFORM=offscreen
out="$work/results.txt"
: >"$out"

# Build figures: settings point the browser at the empty home folder.
printf '[Browser]\r\nRoot=/\r\nPath=%s/\r\n' "$data/home" >"$data/config/Kalmora/Settings.cfg"
for n in 1000 10000; do
  for ((r = 0; r < runs; r++)); do
    s=$(date +%s%N); ls -l "$data/pics$n" >/dev/null; e=$(date +%s%N)
    echo "RESULT ls $n $(( (e - s) / 1000 ))" >>"$out"
  done
done
"$build/filelist_bench" build "$data" "$runs" | tee -a "$out"

# The same with the other core loaded: a spinning process, ended by its own id.
( while :; do :; done ) &
spinner=$!
trap 'kill "$spinner" 2>/dev/null || true' EXIT
for ((r = 0; r < runs; r++)); do
  s=$(date +%s%N); ls -l "$data/pics10000" >/dev/null; e=$(date +%s%N)
  echo "RESULT lsloaded 10000 $(( (e - s) / 1000 ))" >>"$out"
done
"$build/filelist_bench" build "$data" "$runs" | sed 's/^RESULT build /RESULT buildloaded /' | tee -a "$out"
kill "$spinner"
wait "$spinner" 2>/dev/null || true
trap - EXIT

# Start-up with the 10,000-picture folder restored, in the list view.
for ((r = 0; r < runs; r++)); do
  printf '[Browser]\r\nRoot=/\r\nPath=%s/pics10000/\r\n\r\n[ViewStyle]\r\nPage=0\r\n' "$data" >"$data/config/Kalmora/Settings.cfg"
  s=$(date +%s%N)
  "$build/filelist_bench" startup "$data" | tee -a "$out"
  e=$(date +%s%N)
  echo "RESULT process 10000 $(( (e - s) / 1000 ))" >>"$out"
done

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        f = line.split()
        r.setdefault((f[1], int(f[2])), []).append(float(f[3]))
med = lambda k: statistics.median(r[k])
b1, b10 = med(("build", 1000)), med(("build", 10000))
ls10 = med(("ls", 10000)) / 1000.0
start, proc = med(("startup", 10000)), med(("process", 10000)) / 1000.0
print()
print("median ms: build 1000 %.1f, build 10000 %.1f, ls -l 10000 %.1f" % (b1, b10, ls10))
print("start-up to a painted window with 10,000 pictures listed: %.0f ms in the process, %.0f ms wall" % (start, proc))
def goal(name, a, b, ratio, target, ok):
    print("GOAL filelist.%s: %s vs %s = %.2f (target %s) %s" % (name, a, b, ratio, target, "PASS" if ok else "FAIL"))
goal("grow_10000_over_1000", "%.1f ms" % b10, "%.1f ms" % b1, b10 / b1, "<= 12", b10 / b1 <= 12)
goal("vs_ls_10000", "%.1f ms" % b10, "ls -l %.1f ms" % ls10, b10 / ls10, "<= 0.5", b10 / ls10 <= 0.5)
bl, lsl = med(("buildloaded", 10000)), med(("lsloaded", 10000)) / 1000.0
goal("vs_ls_10000_loaded", "%.1f ms" % bl, "ls -l %.1f ms" % lsl, bl / lsl, "<= 0.5", bl / lsl <= 0.5)
PY
