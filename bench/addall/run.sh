#!/usr/bin/env bash
# Add Entire List to Selected: 1,000 and 5,000 pictures of about 200 KB into an empty
# category, beside cksum reading the same 5,000 files in the same run (warm cache, medians).
# Ends with GOAL lines: 5,000 at most 0.3x cksum's time and at most 6x 1,000; the file the
# same as one write per picture.
#   bench/addall/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init addall 5 "$@"
data="$work/data"
count=5000
mkdir -p "$data/pictures"

# The build tools, Qt, zlib and ISA-L; cksum (the peer) comes with the system.
"$root/scripts/deps.sh" python3
if [[ ! -f /usr/include/isa-l/crc.h ]]; then
  echo "NOTE: optional ISA-L (libisal-dev) is missing: the checksums are measured with the zlib fallback"
fi

bench_build addall_bench

# Random bytes named .jpg: only CRC and size are read.
have=$(find "$data/pictures" -name '*.jpg' | wc -l)
if [ "$have" -lt "$count" ]; then
  echo "making $count pictures of 200 KB in $data/pictures"
  python3 - "$data/pictures" "$count" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(os.path.join(folder, "picture%05d.jpg" % i), "wb") as f:
        f.write(os.urandom(200 * 1024 + (i * 37) % 4096))
PY
fi

files=("$data"/pictures/*.jpg)
cat "${files[@]}" >/dev/null   # into the page cache, for both sides alike

out="$work/results.txt"
: >"$out"
for ((r = 0; r < runs; r++)); do
  s=$(date +%s%N)
  cksum "${files[@]}" >/dev/null
  e=$(date +%s%N)
  echo "RESULT cksum $count $(( (e - s) / 1000 ))" >>"$out"
done
QT_QPA_PLATFORM=offscreen "$build/addall_bench" "$data" "$runs" 1000 "$count" | tee -a "$out"

python3 - "$out" "$count" <<'PY'
import statistics, sys
r, count = {}, int(sys.argv[2])
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        _, name, n, v = line.split()
        r.setdefault((name, int(n)), []).append(float(v))
ck = statistics.median(r[("cksum", count)]) / 1000.0
t1, t5 = r[("addall", 1000)][0], r[("addall", count)][0]
same = r[("identical", 1000)][0] == 1
print()
print("median ms: addall 1000 %.1f, addall %d %.1f, cksum %d %.1f; one write per picture, 1000: %.1f (one run)"
      % (t1, count, t5, count, ck, r[("onebyone", 1000)][0]))
def goal(name, a, b, ratio, target, ok):
    print("GOAL addall.%s: %s vs %s = %.2f (target %s) %s" % (name, a, b, ratio, target, "PASS" if ok else "FAIL"))
goal("grow_5000_over_1000", "%.1f ms" % t5, "%.1f ms" % t1, t5 / t1, "<= 6", t5 / t1 <= 6)
goal("vs_cksum_5000", "%.1f ms" % t5, "cksum %.1f ms" % ck, t5 / ck, "<= 0.3", t5 / ck <= 0.3)
goal("same_file_as_one_write_per_picture", "identical" if same else "different", "one-by-one 1000", 1.0 if same else 0.0, "identical", same)
PY
