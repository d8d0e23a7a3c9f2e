#!/usr/bin/env bash
# kalmora-cli scan: 1,000 entries whose pictures were moved into a tree of 20,000 files
# (50-500 KB, sizes shared by about ten files each), found by content and copied into an
# output folder; beside the floor in the same run: find -printf of the tree, cksum of only
# the files whose size matches an entry, cp of the found files. Then 250 entries in a
# quarter of the tree, for linearity. Warm cache, medians. Ends with GOAL lines: at most
# 0.6x the floor; 4x the work at most 4.5x the time.
#   bench/scan/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init scan 3 "$@"
tree="$work/tree"

source "$root/bench/scan/cli.sh"

# Tree: a/ holds d00-d04 (5,000 files), b/ holds d05-d19; every 20th file is an entry.
# 1901 sizes: files i and i+1901 share one, and only one of them can be an entry.
if [ ! -f "$work/ready" ]; then
  rm -rf "$tree" && mkdir -p "$tree"
  echo "making 20,000 files of 50-500 KB in $tree"
  python3 "$root/bench/scan/make_data.py" files "$tree/flat" 20000 50 500 1901
  mkdir -p "$tree/a" "$tree/b"
  for d in "$tree"/flat/d*; do
    n=${d##*/d}
    if ((10#$n < 5)); then mv "$d" "$tree/a/"; else mv "$d" "$tree/b/"; fi
  done
  rmdir "$tree/flat"
  find "$tree" -name 'f*.jpg' | sort | awk 'NR % 20 == 1' >"$work/entries-1000"
  grep "/a/" "$work/entries-1000" >"$work/entries-250"
  python3 "$root/bench/scan/make_data.py" collection "$work/c1000.Kalmora" --moved-from /pictures/before @"$work/entries-1000"
  python3 "$root/bench/scan/make_data.py" collection "$work/c250.Kalmora" --moved-from /pictures/before @"$work/entries-250"
  touch "$work/ready"
fi
# The floor knows the entries' sizes as the collection does: not timed.
xargs -d '\n' stat -c %s <"$work/entries-1000" | sort -u >"$work/sizes"
find "$tree" -type f -exec cat {} + >/dev/null   # into the page cache, for both sides alike

floor() {  # collection entries list, search folder
  local list=$1 search=$2 out="$work/out-floor"
  rm -rf "$out" && mkdir -p "$out"
  local s e
  s=$(date +%s%N)
  find "$search" -type f -printf '%s %p\n' >"$work/found-list"
  awk 'NR == FNR { want[$1] = 1; next } ($1 in want) { print substr($0, length($1) + 2) }' \
    "$work/sizes" "$work/found-list" >"$work/candidates"
  xargs -d '\n' cksum <"$work/candidates" >/dev/null
  xargs -d '\n' cp -p -t "$out" <"$list"
  e=$(date +%s%N)
  echo "$(ms "$s" "$e") $(wc -l <"$work/candidates")"
}
ours() {  # collection, search folder
  local out="$work/out-ours" s e
  rm -rf "$out" && mkdir -p "$out"
  s=$(date +%s%N)
  "$cli" scan "$1" "$2" "$out" >"$work/ours.log"
  e=$(date +%s%N)
  [ "$(find "$out" -type f | wc -l)" -eq "$(grep -c '^Found' "$work/ours.log")" ] || { echo "scan output wrong"; exit 1; }
  ms "$s" "$e"
}

out="$work/results.txt"
: >"$out"
for ((r = 0; r < runs; r++)); do
  read -r f cands < <(floor "$work/entries-1000" "$tree")
  echo "RESULT floor 1000 $f $cands" >>"$out"
  echo "RESULT ours 1000 $(ours "$work/c1000.Kalmora" "$tree")" >>"$out"
  echo "RESULT ours 250 $(ours "$work/c250.Kalmora" "$tree/a")" >>"$out"
done
tail -1 "$work/ours.log"

python3 - "$out" <<'PY'
import statistics, sys
r = {}
cands = 0
for line in open(sys.argv[1]):
    p = line.split()
    r.setdefault((p[1], int(p[2])), []).append(float(p[3]))
    if p[1] == "floor":
        cands = int(p[4])
f = statistics.median(r[("floor", 1000)])
o1, o4 = statistics.median(r[("ours", 250)]), statistics.median(r[("ours", 1000)])
print()
print("median ms: ours 1000 entries / 20,000 files %.0f, ours 250 / 5,000 %.0f, floor %.0f (cksum of %d candidates)"
      % (o4, o1, f, cands))
def goal(name, a, b, ratio, target, ok):
    print("GOAL scan.%s: %s vs %s = %.2f (target %s) %s" % (name, a, b, ratio, target, "PASS" if ok else "FAIL"))
goal("vs_floor_1000", "%.0f ms" % o4, "find+cksum+cp %.0f ms" % f, o4 / f, "<= 0.6", o4 / f <= 0.6)
goal("grow_4x", "%.0f ms" % o4, "%.0f ms" % o1, o4 / o1, "<= 4.5", o4 / o1 <= 4.5)
PY
