#!/usr/bin/env bash
# kalmora-cli verify: a collection of 5,000 pictures of about 200 KB, all fine, beside
# cksum reading the same files in the same run; then 1,250 of them, for linearity.
# Warm cache, medians. Ends with GOAL lines: 5,000 at most 0.35x cksum's time; 4x the
# entries at most 5x the time.
#   bench/verify/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init verify 5 "$@"

source "$root/bench/scan/cli.sh"

if [ ! -f "$work/ready" ]; then
  rm -rf "$work/pictures"
  echo "making 5,000 files of about 200 KB in $work/pictures"
  python3 "$root/bench/scan/make_data.py" files "$work/pictures" 5000 190 210 4000
  find "$work/pictures" -name '*.jpg' | sort >"$work/all"
  head -1250 "$work/all" >"$work/quarter"
  python3 "$root/bench/scan/make_data.py" collection "$work/c5000.Kalmora" @"$work/all"
  python3 "$root/bench/scan/make_data.py" collection "$work/c1250.Kalmora" @"$work/quarter"
  touch "$work/ready"
fi
mapfile -t files <"$work/all"
cat "${files[@]}" >/dev/null   # into the page cache, for both sides alike

out="$work/results.txt"
: >"$out"
for ((r = 0; r < runs; r++)); do
  s=$(date +%s%N); cksum "${files[@]}" >/dev/null; e=$(date +%s%N)
  echo "RESULT cksum 5000 $(ms "$s" "$e")" >>"$out"
  for n in 5000 1250; do
    s=$(date +%s%N)
    "$cli" verify "$work/c$n.Kalmora" >"$work/verify.log" || { echo "verify found problems"; cat "$work/verify.log"; exit 1; }
    e=$(date +%s%N)
    echo "RESULT ours $n $(ms "$s" "$e")" >>"$out"
  done
done
tail -1 "$work/verify.log"

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    p = line.split()
    r.setdefault((p[1], int(p[2])), []).append(float(p[3]))
ck = statistics.median(r[("cksum", 5000)])
o1, o4 = statistics.median(r[("ours", 1250)]), statistics.median(r[("ours", 5000)])
print()
print("median ms: verify 5000 %.0f, verify 1250 %.0f, cksum 5000 %.0f" % (o4, o1, ck))
def goal(name, a, b, ratio, target, ok):
    print("GOAL verify.%s: %s vs %s = %.2f (target %s) %s" % (name, a, b, ratio, target, "PASS" if ok else "FAIL"))
goal("vs_cksum_5000", "%.0f ms" % o4, "cksum %.0f ms" % ck, o4 / ck, "<= 0.35", o4 / ck <= 0.35)
goal("grow_4x", "%.0f ms" % o4, "%.0f ms" % o1, o4 / o1, "<= 5", o4 / o1 <= 5)
PY
