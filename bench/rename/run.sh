#!/usr/bin/env bash
# The batch renamer on 2,000 JPEG pictures of 1600 x 1200 with the mask
# %Lead100%_%width%x%height% (sizes from the file headers), beside decoding each picture
# once with Qt in the same run; and the undo of each run beside the run itself.
# Ends with GOAL lines.
#   bench/rename/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init rename 3 "$@"
data="$work/data"
mkdir -p "$data"
bash "$root/scripts/deps.sh"

bench_build rename_bench

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$data/config" XDG_STATE_HOME="$data/state"
pics="$data/pictures"
if [ "$(ls "$pics" 2>/dev/null | wc -l)" -ne 2000 ]; then
  rm -rf "$pics"
  "$build/rename_bench" make "$pics" 2000
fi

out="$work/results.txt"
: >"$out"
for ((r = 0; r < runs; r++)); do
  "$build/rename_bench" decode "$pics" | tee -a "$out"
  "$build/rename_bench" rename "$pics" 1 | tee -a "$out"
done

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        f = line.split()
        r.setdefault(f[1], []).append(float(f[3]) / 1000.0)
med = lambda k: statistics.median(r[k])
ren, dec, undo = med("rename"), med("decode"), med("undo")
def goal(name, a, b, ratio, target, ok):
    print("GOAL rename.%s: %s vs %s = %.3f (target %s) %s" % (name, a, b, ratio, target, "PASS" if ok else "FAIL"))
print()
goal("rename_vs_decode", "%.1f ms" % ren, "Qt decode %.1f ms" % dec, ren / dec, "<= 0.1", ren / dec <= 0.1)
goal("undo_vs_rename", "%.1f ms" % undo, "%.1f ms" % ren, undo / ren, "<= 1", undo <= ren)
PY
