#!/usr/bin/env bash
# Select by size speed: measuring 500 pictures of 2000x1500 (half JPEG, half PNG) as the
# command does (sizes from the file headers on the thread pool, a decode only where the
# header cannot tell) beside decoding each of them once with Qt, in the same run (warm
# cache; medians). Linearity: 20,000 rows against 5,000 rows (the pictures repeated).
#   bench/selectby/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init selectby 5 "$@"
build="$root/build-bench-dupes"   # one driver serves both benchmarks

"$root/scripts/deps.sh"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

cmake -S "$root/bench/dupes" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tools_bench -j2 >/dev/null
bench="$build/tools_bench"

if [ "$(find "$work/big" -type f 2>/dev/null | wc -l)" -ne 500 ]; then
  rm -rf "$work/big"
  echo "making 500 pictures of 2000x1500 in $work/big (takes a while)"
  "$bench" big "$work/big" 500
fi
cat "$work/big"/* >/dev/null

out="$work/results.txt"
: >"$out"
"$bench" measure "$work/big" 500 >/dev/null
# Decoding all 500 takes half a minute or more: three runs are enough for a median.
for ((r = 0; r < 3; r++)); do
  "$bench" decode "$work/big" >>"$out"
done
for ((r = 0; r < runs; r++)); do
  "$bench" measure "$work/big" 500 >>"$out"
  "$bench" measure "$work/big" 500 1 >>"$out"
  "$bench" measure "$work/big" 5000 >>"$out"
  "$bench" measure "$work/big" 20000 >>"$out"
done

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        _, name, v = line.split()
        r.setdefault(name, []).append(float(v))
med = {k: statistics.median(v) for k, v in r.items()}
print("median ms: measuring 500 %.1f (one thread %.1f), decoding 500 with Qt %.1f; 5,000 rows %.1f, 20,000 rows %.1f"
      % (med["ours-measure-500"], med["ours-measure1-500"], med["qt-decode"], med["ours-measure-5000"],
         med["ours-measure-20000"]))
ratio = med["ours-measure-500"] / med["qt-decode"]
print("GOAL selectby.measure500: %.1f ms vs Qt decode %.1f ms = %.3f (target <= 0.05) %s"
      % (med["ours-measure-500"], med["qt-decode"], ratio, "PASS" if ratio <= 0.05 else "FAIL"))
lin = med["ours-measure-20000"] / med["ours-measure-5000"]
print("GOAL selectby.linear: %.1f ms (20,000) vs %.1f ms (5,000) = %.2f (target <= 5) %s"
      % (med["ours-measure-20000"], med["ours-measure-5000"], lin, "PASS" if lin <= 5 else "FAIL"))
PY
