#!/usr/bin/env bash
# Duplicate search speed: a tree of 5,000 pictures of 50-500 KB (real JPEG and PNG headers,
# random bytes after the picture's end) with 400 groups of 2-4 identical copies; our
# search (walk, sizes, CRCs inside equal sizes on the thread pool, headers inside equal
# CRCs) beside `jdupes -r` on the same tree, in the same run (warm cache, alternating,
# medians of wall time: jdupes as a process, ours from the walk to the selection inside
# a started process, as in the running program). The selected files must be exactly the ones jdupes
# groups. rmlint (duplicates only) is timed on the same tree in the same run, for the
# record. Linearity: 20,000 small pictures against 5,000 of them.
# GOAL lines: at most 0.35x jdupes' time, with the same selection; 20,000 at most 5x 5,000.
#   bench/dupes/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init dupes 7 "$@"

"$root/scripts/deps.sh" jdupes
# rmlint is a second peer, timed but not judged: a machine without it says so and goes on.
if "$root/scripts/deps.sh" rmlint && command -v rmlint >/dev/null; then rmlint=yes; else
  rmlint=no
  echo "NOTE: rmlint could not be installed: its time is not measured in this run"
fi
rmlint_dupes() { rmlint -T df -o fdupes:stdout "$@"; }
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

bench_build tools_bench
bench="$build/tools_bench"

make_tree() {  # name files groups minKB maxKB seed
  local dir="$work/$1"
  # The random copy counts may fall a few files short of the number asked for: a marker
  # beside the tree says it is complete.
  if [ ! -f "$dir.made" ]; then
    rm -rf "$dir"
    echo "making about $2 pictures of $4-$5 KB with $3 groups of copies in $dir"
    "$bench" tree "$dir" "$2" "$3" "$4" "$5" "$6" >/dev/null
    touch "$dir.made"
  fi
}
make_tree tree5k 5000 400 50 500 1
make_tree small5k 5000 400 2 20 2
make_tree small20k 20000 1600 2 20 3

# Same selection as jdupes: every file jdupes puts in a group, nothing else.
"$bench" dupes "$work/tree5k" list >"$work/ours.txt"
jdupes -r -q "$work/tree5k" | grep -v '^$' | sort >"$work/jdupes.txt"
if cmp -s "$work/ours.txt" "$work/jdupes.txt"; then same=yes; else same=no; fi
echo "selected: ours $(wc -l <"$work/ours.txt"), jdupes $(wc -l <"$work/jdupes.txt"), same files: $same"
if [ $rmlint = yes ]; then
  rmlint_dupes "$work/tree5k" | grep -v '^$' | sort >"$work/rmlint.txt"
  echo "rmlint groups $(wc -l <"$work/rmlint.txt") files; the same as jdupes: $(cmp -s "$work/rmlint.txt" "$work/jdupes.txt" && echo yes || echo no)"
fi

wall() {  # prints the wall time in ms of the command
  local s e
  s=$(date +%s%N)
  "$@" >/dev/null
  e=$(date +%s%N)
  awk -v n=$(( e - s )) 'BEGIN { printf "%.2f", n / 1e6 }'
}

out="$work/results.txt"
: >"$out"
for tree in tree5k small5k small20k; do
  find "$work/$tree" -type f -exec cat {} + >/dev/null   # warm cache
  "$bench" dupes "$work/$tree" >/dev/null
  jdupes -r -q "$work/$tree" >/dev/null
done
[ $rmlint = no ] || rmlint_dupes "$work/tree5k" >/dev/null
for ((r = 0; r < runs; r++)); do
  echo "RESULT jdupes $(wall jdupes -r -q "$work/tree5k")" >>"$out"
  [ $rmlint = no ] || echo "RESULT rmlint $(wall rmlint_dupes "$work/tree5k")" >>"$out"
  "$bench" dupes "$work/tree5k" | sed 's/ours-dupes/ours/' >>"$out"
  "$bench" dupes "$work/small5k" | sed 's/ours-dupes/ours-5k/' >>"$out"
  "$bench" dupes "$work/small20k" | sed 's/ours-dupes/ours-20k/' >>"$out"
done

python3 - "$out" "$same" "$rmlint" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        _, name, v = line.split()
        r.setdefault(name, []).append(float(v))
med = {k: statistics.median(v) for k, v in r.items()}
print("median ms: ours %.1f, jdupes -r %.1f; small trees: 5,000 %.1f, 20,000 %.1f"
      % (med["ours"], med["jdupes"], med["ours-5k"], med["ours-20k"]))
if sys.argv[3] == "yes":
    print("median ms: rmlint -T df %.1f (ours %.2fx of it)" % (med["rmlint"], med["ours"] / med["rmlint"]))
else:
    print("NOTE: rmlint missing: not measured")
ratio = med["ours"] / med["jdupes"]
print("GOAL dupes.tree5k: %.1f ms vs jdupes -r %.1f ms = %.2f (target <= 0.35) %s"
      % (med["ours"], med["jdupes"], ratio, "PASS" if ratio <= 0.35 else "FAIL"))
print("GOAL dupes.same_selection: %s vs jdupes = %s (target yes) %s"
      % (sys.argv[2], sys.argv[2], "PASS" if sys.argv[2] == "yes" else "FAIL"))
lin = med["ours-20k"] / med["ours-5k"]
print("GOAL dupes.linear: %.1f ms (20,000) vs %.1f ms (5,000) = %.2f (target <= 5) %s"
      % (med["ours-20k"], med["ours-5k"], lin, "PASS" if lin <= 5 else "FAIL"))
PY
