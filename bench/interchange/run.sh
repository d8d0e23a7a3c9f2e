#!/usr/bin/env bash
# Set export and import. Export: a collection of 100 categories of 1,000 entries into
# 100 sets and a library, beside `split -n l/100` of the same collection file (the same
# bytes read and written), and 10 categories of 1,000 for the growth. Import: 10 sets of
# 1,000 pictures of 32 KB into a new collection, beside cksum over the same pictures.
# All in one run, medians. Ends with GOAL lines.
#   bench/interchange/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init interchange 5 "$@"
data="$work/data"
mkdir -p "$data/pictures" "$data/sets"

"$root/scripts/deps.sh" coreutils python3
bench_build interchange_bench

python3 - "$data" <<'PY'
import os, sys
data = sys.argv[1]
def collection(path, categories, entries):
    if os.path.exists(path):
        return
    with open(path, "w", newline="") as f:
        w = lambda s: f.write(s + "\r\n")
        w("[Header]"); w("Title=Bench"); w("")
        w("[Categories]"); w("Count=%d" % categories)
        for c in range(categories):
            w("%d=Category %03d" % (c + 1, c))
        w("")
        for c in range(categories):
            for prefix in ("Cat_", "CRC_", "Check_"):
                w("[%sCategory %03d]" % (prefix, c)); w("Count=%d" % entries)
                for e in range(entries):
                    if prefix == "Cat_":
                        v = "/home/user/Pictures/Holiday %03d/picture-%05d.jpg" % (c, e)
                    elif prefix == "CRC_":
                        v = "%08X" % ((c * 1000 + e) * 2654435761 % 2**32)
                    else:
                        v = str(100000 + e)
                    w("%d=%s" % (e + 1, v))
                w("")
collection(os.path.join(data, "big.Kalmora"), 100, 1000)
collection(os.path.join(data, "small.Kalmora"), 10, 1000)
pictures = os.path.join(data, "pictures")
for s in range(10):
    path = os.path.join(data, "sets", "set%02d.set" % s)
    names = [os.path.join(pictures, "p%02d-%04d.jpg" % (s, i)) for i in range(1000)]
    for i, n in enumerate(names):
        if not os.path.exists(n):
            with open(n, "wb") as f:
                f.write(os.urandom(32 * 1024 + (i * 37) % 4096))
    if not os.path.exists(path):
        with open(path, "w", newline="") as f:
            f.write("[Header]\r\nTitle=Set %02d\r\nAuthor=Bench\r\n\r\n[Files]\r\nCount=1000\r\n" % s)
            for i, n in enumerate(names):
                f.write("%d=%s|Fit||\r\n" % (i + 1, n))
            f.write("\r\n")
PY

pictures=("$data"/pictures/*.jpg)
cat "${pictures[@]}" >/dev/null   # into the page cache, for both sides alike
out="$work/results.txt"
: >"$out"
for ((r = 0; r < runs; r++)); do
  rm -rf "$work/split" && mkdir -p "$work/split"
  s=$(date +%s%N)
  split -n l/100 "$data/big.Kalmora" "$work/split/part"
  e=$(date +%s%N)
  echo "RESULT split 100 $(( (e - s) / 1000 ))" >>"$out"
  s=$(date +%s%N)
  cksum "${pictures[@]}" >/dev/null
  e=$(date +%s%N)
  echo "RESULT cksum 10000 $(( (e - s) / 1000 ))" >>"$out"
done
rm -rf "$work/out-big" "$work/out-small" && mkdir -p "$work/out-big" "$work/out-small"
"$build/interchange_bench" export "$data/big.Kalmora" "$work/out-big" "$runs" | sed 's/^RESULT export /RESULT export_big /' | tee -a "$out"
"$build/interchange_bench" export "$data/small.Kalmora" "$work/out-small" "$runs" | sed 's/^RESULT export /RESULT export_small /' | tee -a "$out"
"$build/interchange_bench" import "$work/import.Kalmora" "$runs" "$data"/sets/*.set | tee -a "$out"

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        _, name, n, v = line.split()
        r.setdefault(name, []).append(float(v) / 1000.0)
m = {k: statistics.median(v) for k, v in r.items()}
print()
print("median ms: export 100x1000 %.1f, export 10x1000 %.1f, split %.1f, import 10x1000 %.1f, cksum %.1f"
      % (m["export_big"], m["export_small"], m["split"], m["import"], m["cksum"]))
def goal(name, a, b, ratio, target, ok):
    print("GOAL interchange.%s: %s vs %s = %.2f (target %s) %s" % (name, a, b, ratio, target, "PASS" if ok else "FAIL"))
x = m["export_big"] / m["split"]
goal("export_vs_split", "%.1f ms" % m["export_big"], "split %.1f ms" % m["split"], x, "<= 5", x <= 5)
g = m["export_big"] / m["export_small"]
goal("export_grow_100000_over_10000", "%.1f ms" % m["export_big"], "%.1f ms" % m["export_small"], g, "<= 12", g <= 12)
i = m["import"] / m["cksum"]
goal("import_vs_cksum", "%.1f ms" % m["import"], "cksum %.1f ms" % m["cksum"], i, "<= 3", i <= 3)
PY
