#!/usr/bin/env bash
# The list sources beside the system's tools in the same run (warm cache):
#  - a recursive "Containing" search in a tree of 50,000 files in 500 folders vs find -iname;
#  - Make List over 200 folders of 250 pictures vs ls -l over them, and over 100 of them
#    (the list grows with the files, not with their square);
#  - loading a text list of 100,000 existing paths vs 10,000, and vs xargs stat over them.
# Ends with GOAL lines: "Containing" at most 0.8x find -iname; Make List of 200 folders at
# most 2.2x 100 of them.
#   bench/search/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init search 5 "$@"
data="$work/data"
mkdir -p "$data"
bash "$root/scripts/deps.sh" findutils coreutils

bench_build search_bench

python3 - "$data" <<'PY'
import os, sys
data = sys.argv[1]
tree = os.path.join(data, "tree")
if not os.path.isdir(os.path.join(tree, "t09", "s49")):
    kinds = ["cat", "dog", "beach", "house", "tree"]
    exts = [".jpg", ".PNG", ".gif", ".jpeg", ".bmp"]
    for t in range(10):
        for s in range(50):
            folder = os.path.join(tree, "t%02d" % t, "s%02d" % s)
            os.makedirs(folder, exist_ok=True)
            for i in range(100):
                k = (t * 50 + s + i) % 5
                name = "%s_%03d_%02d%02d%s" % (kinds[k].upper() if i % 2 else kinds[k], i, t, s, exts[i % 5])
                open(os.path.join(folder, name), "wb").close()
make = os.path.join(data, "make")
if not os.path.isdir(os.path.join(make, "d199")):
    for d in range(200):
        folder = os.path.join(make, "d%03d" % d)
        os.makedirs(folder, exist_ok=True)
        for i in range(250):
            open(os.path.join(folder, "p%03d.jpg" % i), "wb").close()
folders = [os.path.join(make, "d%03d" % d) for d in range(200)]
open(os.path.join(data, "folders200.txt"), "w", newline="\r\n").write("\n".join(folders) + "\n")
open(os.path.join(data, "folders100.txt"), "w", newline="\r\n").write("\n".join(folders[:100]) + "\n")
paths = []
for root, dirs, files in os.walk(tree):
    dirs.sort()
    paths += [os.path.join(root, f) for f in sorted(files)]
for f in folders:
    paths += [os.path.join(f, "p%03d.jpg" % i) for i in range(250)]
paths = paths[:100000]
open(os.path.join(data, "paths100000.txt"), "w", newline="\r\n").write("\n".join(paths) + "\n")
open(os.path.join(data, "paths10000.txt"), "w", newline="\r\n").write("\n".join(paths[:10000]) + "\n")
open(os.path.join(data, "paths100000.nl"), "w").write("\n".join(paths) + "\n")
PY

out="$work/results.txt"
: >"$out"
us() { echo $(( ($2 - $1) / 1000 )); }
# Warm the cache once.
find "$data" >/dev/null
for ((r = 0; r < runs; r++)); do
  s=$(date +%s%N); find "$data/tree" -iname '*cat*' >/dev/null; e=$(date +%s%N)
  echo "RESULT find 0 $(us $s $e)" >>"$out"
  s=$(date +%s%N); ls -l "$data"/make/d* >/dev/null; e=$(date +%s%N)
  echo "RESULT ls 200 $(us $s $e)" >>"$out"
  s=$(date +%s%N); xargs -d '\n' stat -- <"$data/paths100000.nl" >/dev/null; e=$(date +%s%N)
  echo "RESULT xargsstat 100000 $(us $s $e)" >>"$out"
done
"$build/search_bench" search "$data/tree" cat "$runs" | tee -a "$out"
"$build/search_bench" makelist "$data/folders100.txt" "$data/folders200.txt" "$runs" | tee -a "$out"
"$build/search_bench" textlist "$data/paths10000.txt" "$data/paths100000.txt" "$runs" | tee -a "$out"

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        f = line.split()
        key = f[1] if f[1] in ("find", "search") else (f[1], int(f[2]))
        r.setdefault(key, []).append(float(f[3]) / 1000.0)
med = lambda k: statistics.median(r[k])
def goal(name, a, b, ratio, target, ok):
    print("GOAL search.%s: %s vs %s = %.2f (target %s) %s" % (name, a, b, ratio, target, "PASS" if ok else "FAIL"))
s, f = med("search"), med("find")
m200, m100, ls = med(("makelist", 200)), med(("makelist", 100)), med(("ls", 200))
t100k, t10k, st = med(("textlist", 100000)), med(("textlist", 10000)), med(("xargsstat", 100000))
print()
goal("containing_vs_find", "%.1f ms" % s, "find -iname %.1f ms" % f, s / f, "<= 0.8", s / f <= 0.8)
goal("makelist_vs_ls", "%.1f ms" % m200, "ls -l %.1f ms" % ls, m200 / ls, "<= 2", m200 / ls <= 2)
goal("makelist_200_over_100", "%.1f ms" % m200, "%.1f ms" % m100, m200 / m100, "<= 2.2", m200 / m100 <= 2.2)
goal("textlist_100000_over_10000", "%.1f ms" % t100k, "%.1f ms" % t10k, t100k / t10k, "<= 12", t100k / t10k <= 12)
goal("textlist_vs_xargs_stat", "%.1f ms" % t100k, "xargs stat %.1f ms" % st, t100k / st, "<= 3", t100k / st <= 3)
PY
