#!/usr/bin/env bash
# The window's thread on drives that stall, and on a folder of 100,000 pictures, with the
# real main window (offscreen) and kalmora-stallfs serving the slow drives:
#  - every call delayed 5 s, then none answered: expanding a folder, clicking it, the gallery
#    on one of its pictures, Search in it, Copy To from it and Collate with a favourite on it;
#    the longest stall of the window's thread in each case (the worse of the two);
#  - start-up with the saved folder on a drive that does not answer, and the exit while a
#    worker is stuck there;
#  - 100,000 pictures on the local disk: the first picture and the complete list after the
#    click, beside `ls -l` of the folder, and the longest stall meanwhile;
#  - the same folder served with 2 ms added to every call (a share on the local network):
#    the same, beside `ls -l` over the same mount. That `ls -l` looks at every file, two
#    delayed calls each: it takes minutes and runs once (a sleep per call leaves it little
#    spread); the list side runs [runs] times.
# Every program runs under a time limit and every stall is let go before anything waits on a
# process that may be stuck in it, so the script always runs to its end. Ends with GOAL lines.
#   bench/stall/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init stall 3 "$@"
data="$work/data"
mkdir -p "$data"

goals=(expand_gap click_gap gallery_gap search_gap copy_to_gap collate_gap startup_dead_folder exit_stuck
       first_picture_100000 list_100000_vs_ls gap_100000 first_picture_slow list_slow_vs_ls)
goals_missing() {
  echo "$1" >&2
  for g in "${goals[@]}"; do echo "GOAL stall.$g: not measured ($1) FAIL"; done
  exit 1
}

# The build tools, Qt and libfuse3 (fuse3 brings fusermount3); python3 makes the data;
# timeout, ls and /usr/bin/time come with coreutils and time.
"$root/scripts/deps.sh" python3 coreutils time
[ -e /dev/fuse ] || goals_missing "no /dev/fuse on this machine: the slow drives cannot be served"
[ -r /dev/fuse ] && [ -w /dev/fuse ] || goals_missing "/dev/fuse is not usable by this user"
command -v fusermount3 >/dev/null || [ "$(id -u)" -eq 0 ] || goals_missing "fusermount3 is missing after installing fuse3"
command -v timeout >/dev/null || goals_missing "timeout is missing after installing coreutils"

bench_build stall_bench kalmora_stallfs_tool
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
fill(os.path.join(data, "big", "pics100000"), 100000, 6)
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

out="$work/results.txt"
: >"$out"
echo "load average before: $(bench_load)"

# limited SECONDS COMMAND...: runs it, killed when it takes longer; a note instead of an end.
limited() {
  local secs=$1
  shift
  local status=0
  timeout -k 10 "$secs" "$@" || status=$?
  [ "$status" -eq 0 ] || echo "note: $(basename "$1") $2 ended with status $status (limit ${secs} s)" >&2
}
# tell FIFO LINE: steers a stalling drive; never blocks, even when the drive is gone.
tell() { timeout 5 bash -c 'echo "$2" >"$1"' _ "$1" "$2" || echo "note: could not tell $1: $2" >&2; }

mounts=()
fifos=()
pids=()
cleanup() {
  # Held calls first: a process stuck in one ends only when it is answered.
  for f in "${fifos[@]}"; do tell "$f" release; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do timeout 10 tail --pid="$p" -f /dev/null || true; done
  for m in "${mounts[@]}"; do
    if grep -q " $m " /proc/self/mounts; then fusermount3 -u -z "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; fi
  done
}
trap cleanup EXIT
# serve SOURCE MOUNTPOINT FIFO [options]: starts kalmora-stallfs and waits for its mount.
serve() {
  local src=$1 point=$2 fifo=$3
  shift 3
  mkdir -p "$point"
  if grep -q " $point " /proc/self/mounts; then fusermount3 -u -z "$point" 2>/dev/null || umount -l "$point"; fi
  "$stallfs" --subtype sshfs --control "$fifo" "$@" "$src" "$point" >"$work/stallfs-$(basename "$point").log" 2>&1 &
  pids+=($!)
  mounts+=("$point")
  fifos+=("$fifo")
  for _ in $(seq 100); do grep -q " $point " /proc/self/mounts && return 0; sleep 0.1; done
  cat "$work/stallfs-$(basename "$point").log" >&2
  goals_missing "kalmora-stallfs did not mount $point"
}
# ls_l RESULTNAME FOLDER: one timed `ls -l`.
ls_l() {
  local s e
  s=$(date +%s%N)
  timeout -k 10 1800 ls -l "$2" >/dev/null || echo "note: ls -l $2 failed or took too long" >&2
  e=$(date +%s%N)
  echo "RESULT ls $1 $(( (e - s) / 1000 ))" >>"$out"
}

# --- the drive that stalls ---
serve "$data/stallsrc" "$work/stall" "$work/stall.fifo"
home_settings
limited 600 "$bench" stall "$data" "$work/stall" "$work/stall.fifo" | tee -a "$out"
echo "load: $(bench_load)" | tee -a "$out"

# Start-up and exit with the saved folder on it while nothing is answered.
printf '[Browser]\r\nRoot=/\r\nPath=%s/far/\r\n' "$work/stall" >"$settings"
for ((r = 0; r < runs; r++)); do
  tell "$work/stall.fifo" "hold all"
  # The program ends as Kalmora's main does: a thread waiting in the kernel on the drive
  # keeps the process from being reaped until the drive answers (FUSE cannot take back a call
  # it has passed on), so the stall is let go before the process is waited for.
  limited 60 "$bench" startup "$data" >"$work/startup.txt" &
  running=$!
  for _ in $(seq 300); do grep -q "RESULT gap startup" "$work/startup.txt" && break; sleep 0.1; done
  tell "$work/stall.fifo" release
  wait "$running" || true
  tee -a "$out" <"$work/startup.txt"

  tell "$work/stall.fifo" "hold all"
  # The end is timed inside, from the close to where the process lets go of its stuck worker.
  limited 60 "$bench" exit "$data" "$work/stall.fifo" >"$work/exit.txt" &
  running=$!
  for _ in $(seq 300); do grep -q "RESULT exit" "$work/exit.txt" && break; sleep 0.1; done
  tell "$work/stall.fifo" release
  wait "$running" || true
  tee -a "$out" <"$work/exit.txt"
done
tell "$work/stall.fifo" release
home_settings

# --- 100,000 pictures on the local disk ---
big="$data/big/pics100000"
ls -l "$big" >/dev/null
for ((r = 0; r < runs; r++)); do ls_l local "$big"; done
limited 600 "$bench" list "$data" "$big/" "$runs" | sed -u 's/^RESULT \([a-z]*\)/RESULT local-\1/' | tee -a "$out"
echo "load: $(bench_load)" | tee -a "$out"

# --- the same folder with 2 ms added to every call ---
serve "$data/big" "$work/slow" "$work/slow.fifo" --delay-ms 2
limited 1200 "$bench" list "$data" "$work/slow/pics100000/" "$runs" | sed -u 's/^RESULT \([a-z]*\)/RESULT slow-\1/' \
  | tee -a "$out"
echo "load: $(bench_load)" | tee -a "$out"
echo "ls -l over the slow mount (minutes)..."
ls_l slow "$work/slow/pics100000"
echo "load: $(bench_load)" | tee -a "$out"

echo "load after: $(uptime)"
python3 - "$out" "${goals[@]}" <<'PY'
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
shown = set()
def goal(name, ours, peer, ratio, target, ok):
    shown.add(name)
    print("GOAL stall.%s: %s vs %s = %.2f (target %s) %s" % (name, ours, peer, ratio, target, "PASS" if ok else "FAIL"))
def limit(name, ms, lim):
    goal(name, "%.0f ms" % ms, "limit %d ms" % lim, ms / lim, "<= 1", ms <= lim)
def have(*keys):
    return all(k in r and r[k] for k in keys)
def med(*k):
    return statistics.median(r[k])
# A first picture never shown counts as missing, not as fast.
def first(key):
    return [v for v in r.get(key, []) if v >= 0]
print()
for case in ("expand", "click", "gallery", "search", "copy_to", "collate"):
    keys = [("gap", case + "-slow"), ("gap", case + "-silent")]
    if have(*keys):
        limit(case + "_gap", max(max(r[k]) for k in keys), 50)
if have(("startup",)):
    limit("startup_dead_folder", med("startup"), 1000)
if have(("exit",)):
    limit("exit_stuck", max(r[("exit",)]), 2000)
for where, name, lim in (("local", "first_picture_100000", 150), ("slow", "first_picture_slow", 300)):
    got = first((where + "-first",))
    if got and len(got) == len(r[(where + "-first",)]):
        limit(name, statistics.median(got), lim)
for where, name, target in (("local", "list_100000_vs_ls", 0.5), ("slow", "list_slow_vs_ls", 1.2)):
    if have(("ls", where), (where + "-listed",)):
        ls, listed = med("ls", where), med(where + "-listed")
        goal(name, "%.0f ms" % listed, "ls -l %.0f ms" % ls, listed / ls, "<= %g" % target, listed <= target * ls)
if have(("local-gap", "list")):
    limit("gap_100000", max(r[("local-gap", "list")]), 50)
for name in sys.argv[2:]:
    if name not in shown:
        print("GOAL stall.%s: not measured (the run above failed or timed out) FAIL" % name)
PY
