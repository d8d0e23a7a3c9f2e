#!/usr/bin/env bash
# An idle window while files change in a folder the folder tree shows: the program under
# Xvfb with a folder of ~300 subfolders and ~200 files open in the tree, while 50 files a
# second are made, written and deleted in it for 20 seconds. Measures the program's CPU
# time (utime + stime from /proc) per second of churn, quiet and busy, medians of runs.
# Ends with GOAL lines.
#   bench/idle/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init idle 3 "$@"
watched="$work/watched"
display=:93

# Xvfb for the window; python3 makes the churn at a steady rate.
"$root/scripts/deps.sh" xvfb xauth python3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target Kalmora kalmora_help -j2 >/dev/null

rm -rf "$watched"
mkdir -p "$watched/inside"
for i in $(seq 1 300); do mkdir -p "$watched/folder$i"; done
for i in $(seq 1 200); do echo x >"$watched/file$i.txt"; done

Xvfb $display -ac -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 2

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
out="$work/results.txt"
: >"$out"
for ((r = 0; r < runs; r++)); do
  cfg=$(mktemp -d "$work/cfg.XXXX")
  # A folder inside the watched one: the tree reads and watches its parent on the way.
  DISPLAY=$display XDG_CONFIG_HOME=$cfg "$build/bin/Kalmora" "$watched/inside" >/dev/null 2>&1 &
  pid=$!
  sleep 6
  a=$(ticks $pid); sleep 10; b=$(ticks $pid)
  echo "RESULT quiet $(python3 -c "print(($b - $a) / $hz / 10)")" >>"$out"
  a=$(ticks $pid)
  python3 - "$watched" <<'PY'
import os, sys, time
folder, start = sys.argv[1], time.monotonic()
n = 0
while time.monotonic() - start < 20:
    p = os.path.join(folder, "churn%d.jpg" % n)
    with open(p, "w") as f:
        f.write("data")
    with open(p, "a") as f:
        f.write("more")
    os.remove(p)
    n += 1
    time.sleep(max(0, start + n / 50 - time.monotonic()))
PY
  b=$(ticks $pid)
  echo "RESULT churn $(python3 -c "print(($b - $a) / $hz / 20)")" >>"$out"
  kill $pid; wait $pid 2>/dev/null || true
  rm -rf "$cfg"
done
cat "$out"

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        _, name, v = line.split()
        r.setdefault(name, []).append(float(v))
print()
for name, limit in (("churn", 0.02), ("quiet", 0.005)):
    ours = statistics.median(r[name])
    ratio = ours / limit
    print("GOAL idle.%s_cpu_per_s: %.4f vs limit %.4f = %.2f (target <= 1.00) %s"
          % (name, ours, limit, ratio, "PASS" if ratio <= 1 else "FAIL"))
PY
