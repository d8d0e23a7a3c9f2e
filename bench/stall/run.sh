#!/usr/bin/env bash
# The window's thread on drives that stall, and on a folder of 100,000 pictures, with the
# real main window (offscreen) and kalmora-stallfs serving the slow drives:
#  - every call delayed 5 s, then none answered: expanding a folder, clicking it, the gallery
#    on one of its pictures; the longest stall of the window's thread in each case;
#  - start-up with the saved folder on a drive that does not answer, and the exit while a
#    worker is stuck there;
#  - 100,000 pictures on the local disk: the first picture and the complete list after the
#    click, beside `ls -l` of the folder;
#  - 5,000 pictures served with 2 ms added to every call: the same, beside `ls -l` over the
#    same mount (100,000 would take `ls -l` several minutes there).
# Ends with GOAL lines.
#   bench/stall/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-3}
work=${TMPDIR:-/tmp}/kalmora-bench-stall
build="$root/build-bench-stall"
data="$work/data"
mkdir -p "$data"

# The build tools, Qt and libfuse3; ls (the peer) comes with the system.
"$root/scripts/deps.sh" python3

out="$work/results.txt"
: >"$out"
goals_missing() {
  echo "$1"
  for g in expand_gap click_gap gallery_gap startup_dead_folder exit_stuck first_picture_100000 list_100000_vs_ls \
           gap_100000 first_picture_slow list_slow_vs_ls; do
    echo "GOAL stall.$g: not measured ($1) FAIL"
  done
  exit 1
}
[ -w /dev/fuse ] || goals_missing "no usable /dev/fuse on this machine"
command -v fusermount3 >/dev/null || [ "$(id -u)" -eq 0 ] || goals_missing "fusermount3 is not installed"

cmake -S "$root/bench/stall" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target stall_bench kalmora_stallfs_tool -j2 >/dev/null
stallfs="$build/stallfs/kalmora-stallfs"
bench="$build/stall_bench"

# One small real JPEG under many names; a folder with subfolders for the stall cases.
python3 - "$data" <<'PY'
import os, sys, base64
data = sys.argv[1]
jpeg = base64.b64decode(
    "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////////////"
    "////////////////////////2wBDAf//////////////////////////////////////////////////////////////////"
    "////////////////////wAARCAABAAEDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAP/xAAUEAEAAAAAAAAAAAAAAAAA"
    "AAAA/8QAFAEBAAAAAAAAAAAAAAAAAAAAAP/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/AKAA/9k=")
def fill(folder, n, digits):
    os.makedirs(folder, exist_ok=True)
    if len(os.listdir(folder)) >= n:
        return
    for i in range(n):
        with open(os.path.join(folder, "p%0*d.jpg" % (digits, i)), "wb") as f:
            f.write(jpeg)
fill(os.path.join(data, "pics100000"), 100000, 6)
fill(os.path.join(data, "slowsrc", "pics5000"), 5000, 6)
fill(os.path.join(data, "stallsrc", "far"), 40, 4)
for sub in ("one", "two", "three"):
    fill(os.path.join(data, "stallsrc", "far", sub), 3, 4)
for d in ("home", "program/Help", "config/Kalmora"):
    os.makedirs(os.path.join(data, d), exist_ok=True)
PY
cp -r "$root/help/." "$data/program/Help/"
export XDG_CONFIG_HOME="$data/config" HOME="$data/home" QT_QPA_PLATFORM=offscreen
settings="$data/config/Kalmora/Settings.cfg"
home_settings() { printf '[Browser]\r\nRoot=/\r\nPath=%s/\r\n\r\n[ViewStyle]\r\nPage=0\r\n' "$data/home" >"$settings"; }

mounts=()
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
# serve SOURCE MOUNTPOINT FIFO [options]: starts kalmora-stallfs and waits for its mount.
serve() {
  local src=$1 point=$2 fifo=$3
  shift 3
  mkdir -p "$point"
  "$stallfs" --subtype sshfs --control "$fifo" "$@" "$src" "$point" >"$work/stallfs.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q " $point " /proc/self/mounts && return 0; sleep 0.1; done
  echo "kalmora-stallfs did not mount $point"; cat "$work/stallfs.log"; exit 1
}

# --- the drive that stalls ---
serve "$data/stallsrc" "$work/stall" "$work/stall.fifo"
home_settings
"$bench" stall "$data" "$work/stall" "$work/stall.fifo" | tee -a "$out"

# Start-up and exit with the saved folder on it while nothing is answered.
echo "hold all" >"$work/stall.fifo"
printf '[Browser]\r\nRoot=/\r\nPath=%s/far/\r\n' "$work/stall" >"$settings"
for ((r = 0; r < runs; r++)); do
  "$bench" startup "$data" | tee -a "$out"
  # The end is timed inside, from the close to the process's own end: a thread of it still
  # waiting in the kernel for the file system keeps the process from being reaped until the
  # drive answers (FUSE cannot cancel a call it has passed on), so the shell cannot time it.
  "$bench" exit "$data" "$work/stall.fifo" >"$work/exit.txt" &
  exiting=$!
  for _ in $(seq 200); do grep -q "RESULT exit" "$work/exit.txt" && break; sleep 0.1; done
  cat "$work/exit.txt" | tee -a "$out"
  echo "release" >"$work/stall.fifo"
  wait "$exiting" || true
  echo "hold all" >"$work/stall.fifo"
done
echo "release" >"$work/stall.fifo"
home_settings

# --- 100,000 pictures on the local disk ---
ls -l "$data/pics100000" >/dev/null
for ((r = 0; r < runs; r++)); do
  s=$(date +%s%N); ls -l "$data/pics100000" >/dev/null; e=$(date +%s%N)
  echo "RESULT ls local $(( (e - s) / 1000 ))" >>"$out"
done
"$bench" list "$data" "$data/pics100000/" "$runs" | sed 's/^RESULT \([a-z]*\)/RESULT local-\1/' | tee -a "$out"

# --- 5,000 pictures with 2 ms added to every call ---
serve "$data/slowsrc" "$work/slow" "$work/slow.fifo" --delay-ms 2
ls -l "$work/slow/pics5000" >/dev/null
for ((r = 0; r < runs; r++)); do
  s=$(date +%s%N); ls -l "$work/slow/pics5000" >/dev/null; e=$(date +%s%N)
  echo "RESULT ls slow $(( (e - s) / 1000 ))" >>"$out"
done
"$bench" list "$data" "$work/slow/pics5000/" "$runs" | sed 's/^RESULT \([a-z]*\)/RESULT slow-\1/' | tee -a "$out"

echo "load: $(uptime)"
python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    f = line.split()
    if not f or f[0] != "RESULT":
        continue
    if f[1] in ("gap", "local-gap", "slow-gap"):
        r.setdefault((f[1], f[2]), []).append(float(f[3]))
    elif f[1] == "ls":
        r.setdefault(("ls", f[2]), []).append(float(f[3]) / 1000.0)
    else:
        r.setdefault((f[1],), []).append(float(f[2]))
med = lambda *k: statistics.median(r[k])
def goal(name, ours, peer, ratio, target, ok):
    print("GOAL stall.%s: %s vs %s = %.2f (target %s) %s" % (name, ours, peer, ratio, target, "PASS" if ok else "FAIL"))
def limit(name, ms, lim):
    goal(name, "%.0f ms" % ms, "limit %d ms" % lim, ms / lim, "<= 1", ms <= lim)
print()
for case in ("expand", "click", "gallery"):
    worst = max(max(r[("gap", case + "-slow")]), max(r[("gap", case + "-silent")]))
    limit(case + "_gap", worst, 50)
limit("startup_dead_folder", med("startup"), 1000)
limit("exit_stuck", max(r[("exit",)]), 2000)
limit("first_picture_100000", med("local-first"), 150)
ls_local, listed = med("ls", "local"), med("local-listed")
goal("list_100000_vs_ls", "%.0f ms" % listed, "ls -l %.0f ms" % ls_local, listed / ls_local, "<= 0.5", listed <= 0.5 * ls_local)
limit("gap_100000", max(r[("local-gap", "list")]), 50)
limit("first_picture_slow", med("slow-first"), 300)
ls_slow, listed_slow = med("ls", "slow"), med("slow-listed")
goal("list_slow_vs_ls", "%.0f ms" % listed_slow, "ls -l %.0f ms" % ls_slow, listed_slow / ls_slow, "<= 1.2",
     listed_slow <= 1.2 * ls_slow)
PY
