#!/usr/bin/env bash
# Similar pictures: quality and speed of our search beside findimagedupes (Debian's), in
# one run.
#   quality  a corpus from Debian's own photos (the desktop backgrounds of the lomiri and
#            MATE packages): 100 distinct photos (the photos whole, then their quarters), each
#            with copies resized to 50%, re-encoded at JPEG quality 60, as PNG, as HEIC
#            (heif-enc; HEIC=N for the first N only), cropped by 3% at one edge and with new EXIF; 10 pairs of one scene
#            10% apart and 10 pairs of a picture and its mirror image. The confusion figures
#            of our three levels and of findimagedupes (its default threshold) over the same
#            files: copy pairs joined and apart, distinct pairs joined, recall and precision.
#   speed    BIG (default 2,000) distinct 4000 x 3000 JPEGs, made once into a kept folder:
#            `kalmora-cli similar` with an empty signature cache against `findimagedupes -R`
#            (one run each: the latter takes minutes), the signatures a second on all
#            cores (reduced-size decode), the second run from the cache (median of 3) against
#            the first, and grouping 100,000 and 10,000 made-up signatures.
# The load average is printed beside the figures: the machine is shared.
#   [BIG=n] [HEIC=n] [FID_LIMIT=s] bench/similar/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init similar 3 "$@"
BIG=${BIG:-2000}
HEIC=${HEIC:-100}   # originals that get a HEIC copy: fewer when x265 is too slow on a busy machine
# Seconds findimagedupes may take over the big folder (0: no limit). On a busy machine it can
# take hours; stopped, its time is only known to exceed the limit, so our ratio is an upper bound.
FID_LIMIT=${FID_LIMIT:-0}

"$root/scripts/deps.sh" findimagedupes lomiri-wallpapers-20.04 lomiri-wallpapers-16.04 mate-backgrounds time
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

bench_build similar_bench kalmora_cli
bench="$build/similar_bench"
cli="$build/kalmora/src/kalmora-cli"
[ -x "$cli" ] || cli=$(find "$build" -name kalmora-cli -type f | head -1)

# Photos only: the MATE package's abstract and desktop pictures are drawings.
mapfile -t photos < <(for p in lomiri-wallpapers-20.04 lomiri-wallpapers-16.04 mate-backgrounds; do
  dpkg -L "$p"; done | grep -iE '\.(jpg|png)$' | grep -v -e /mate/abstract/ -e /mate/desktop/ | sort)
echo "source photos: ${#photos[@]}"

corpus="$work/corpus"
if [ ! -f "$corpus.made" ]; then
  rm -rf "$corpus"
  echo "making the corpus in $corpus"
  "$bench" corpus "$corpus" "${photos[@]}" 2>/dev/null
  for png in $(ls "$corpus"/p*-png.png | head -n "$HEIC"); do
    heif-enc -q 80 -o "${png%-png.png}-heic.heic" "$png" >/dev/null
  done
  touch "$corpus.made"
fi
echo "corpus: $(find "$corpus" -type f | wc -l) files"

out="$work/results.txt"
: >"$out"
echo "load average before: $(bench_load)"
"$bench" confusion "$corpus" 2>/dev/null | tee "$work/ours-confusion.txt"
findimagedupes -q -R "$corpus" >"$work/fid-corpus.txt" 2>"$work/fid-corpus.err" || true
"$bench" confusion "$corpus" "$work/fid-corpus.txt" 2>/dev/null | sed 's/CONFUSION given/CONFUSION findimagedupes/' \
  | tee "$work/fid-confusion.txt"

big="$work/big$BIG"
if [ ! -f "$big.made" ]; then
  echo "making $BIG pictures of 4000 x 3000 in $big (once; those already made are kept)"
  if [ -f "$work/big2000.made" ] && [ "$BIG" -lt 2000 ]; then
    rm -rf "$big"
    mkdir -p "$big" && ls "$work/big2000" | head -n "$BIG" | while read -r f; do ln "$work/big2000/$f" "$big/$f"; done
  else
    "$bench" big "$big" "$BIG" "${photos[@]}" 2>/dev/null
  fi
  touch "$big.made"
fi
find "$big" -type f -exec cat {} + >/dev/null   # warm file cache

cache="$work/cache"
echo "load average before the speed runs: $(bench_load)"
rm -rf "$cache"
XDG_CACHE_HOME="$cache" bench_timed "$out" ours-first "$cli" similar "$big"
for ((r = 0; r < runs; r++)); do
  XDG_CACHE_HOME="$cache" bench_timed "$out" ours-second "$cli" similar "$big"
done
if [ "$FID_LIMIT" -gt 0 ]; then
  s=$(date +%s%N)
  if timeout "$FID_LIMIT" findimagedupes -q -R "$big" >/dev/null 2>"$work/last.err"; then
    echo "RESULT fid $(awk -v n=$(( $(date +%s%N) - s )) 'BEGIN { printf "%.2f", n / 1e6 }')" >>"$out"
  else
    echo "findimagedupes stopped after $FID_LIMIT s"
    echo "RESULT fid-stopped $(( FID_LIMIT * 1000 ))" >>"$out"
  fi
else
  bench_timed "$out" fid findimagedupes -q -R "$big"
fi
echo "load average after findimagedupes: $(bench_load)"
"$bench" signatures "$big" 2>/dev/null >>"$out"
for ((r = 0; r < runs; r++)); do
  "$bench" group 100000 >>"$out"
  "$bench" group 10000 >>"$out"
done
echo "load average after: $(bench_load)"

python3 - "$out" "$work/ours-confusion.txt" "$work/fid-confusion.txt" "$BIG" "$(bench_load)" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        _, name, v = line.split()
        r.setdefault(name, []).append(float(v))
med = {k: statistics.median(v) for k, v in r.items()}
def confusion(path):
    out = {}
    for line in open(path):
        if line.startswith("CONFUSION "):
            f = line.split()
            out[f[1]] = {f[i]: float(f[i + 1]) for i in range(2, len(f), 2)}
    return out
ours, fid = confusion(sys.argv[2]), confusion(sys.argv[3])
big, load = sys.argv[4], sys.argv[5]
def goal(name, ours_text, peer_text, ratio, target, ok):
    print("GOAL similar.%s: %s vs %s = %s (target %s) %s" % (name, ours_text, peer_text, ratio, target, "PASS" if ok else "FAIL"))
vs = ours["very-similar"]
goal("recall", "%.4f" % vs["recall"], "limit 0.98", "%.3f" % (vs["recall"] / 0.98), ">= 0.98", vs["recall"] >= 0.98)
goal("precision", "%.4f" % vs["precision"], "limit 0.99", "%.3f" % (vs["precision"] / 0.99), ">= 0.99", vs["precision"] >= 0.99)
il = ours["identical-look"]["alike-joined"]
goal("alike_not_identical", "%d alike pairs joined" % il, "limit 0", "%d" % il, "0", il == 0)
fr = fid["findimagedupes"]["recall"]
goal("recall_vs_findimagedupes", "%.4f" % vs["recall"], "findimagedupes %.4f" % fr, "%.3f" % (vs["recall"] / fr if fr else 0),
     ">= 1", vs["recall"] >= fr)
first = med["ours-first"]
if "fid" in med:
    fidt = med["fid"]
    goal("big%s" % big, "%.0f ms" % first, "findimagedupes -R %.0f ms" % fidt, "%.3f" % (first / fidt), "<= 0.2", first / fidt <= 0.2)
else:  # stopped at the limit: the true ratio is below this one
    fidt = med["fid-stopped"]
    goal("big%s" % big, "%.0f ms" % first, "findimagedupes -R stopped after %.0f ms" % fidt, "< %.3f" % (first / fidt),
         "<= 0.2", first / fidt <= 0.2)
rate = med["signatures-per-s"]
goal("signatures", "%.1f 12-MP JPEGs/s" % rate, "limit 100", "%.2f" % (rate / 100), ">= 1", rate >= 100)
second = med["ours-second"]
goal("cache", "%.0f ms" % second, "first run %.0f ms" % first, "%.3f" % (second / first), "<= 0.05", second / first <= 0.05)
g100, g10 = med["group-100000-ms"], med["group-10000-ms"]
goal("group100k", "%.1f ms" % g100, "limit 1000 ms", "%.3f" % (g100 / 1000), "<= 1", g100 <= 1000)
goal("group_linear", "%.1f ms (100,000)" % g100, "%.1f ms (10,000)" % g10, "%.2f" % (g100 / g10), "<= 15", g100 / g10 <= 15)
print("cpu ms: ours first %.0f, second %.0f, findimagedupes %s; grouping 100,000 %.1f, 10,000 %.2f; load average at the end %s"
      % (med["cpu-ours-first"], med["cpu-ours-second"], "%.0f" % med["cpu-fid"] if "cpu-fid" in med else "(stopped)",
         med["group-100000-cpu-ms"], med["group-10000-cpu-ms"], load))
PY
