#!/usr/bin/env bash
# Tags and favourites: the list build of the real main window (offscreen) over 10,000
# pictures with a tag file of 200 tags holding 50,000 paths, beside the same build with
# no tag file; tagging one file into a tag of 10,000 and of 100,000 paths, beside `stat`
# on those paths; collating 50 favourite folders of 200 pictures, beside `ls -l` over the
# same folders, and 10 of them for the growth. All in one run. Ends with GOAL lines; the
# build with tags at most 1.2x the build without, a median of at least 15 runs.
#   bench/tags/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init tags 5 "$@"
data="$work/data"
mkdir -p "$data"

"$root/scripts/deps.sh"
bench_build tags_bench

# Pictures: one small real JPEG under many names; tags and lists look only at names and existence.
python3 - "$data" <<'PY'
import os, sys, base64
data = sys.argv[1]
jpeg = base64.b64decode(
    "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////////////"
    "////////////////////////2wBDAf//////////////////////////////////////////////////////////////////"
    "////////////////////wAARCAABAAEDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAP/xAAUEAEAAAAAAAAAAAAAAAAA"
    "AAAA/8QAFAEBAAAAAAAAAAAAAAAAAAAAAP/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/AKAA/9k=")

def fill(folder, n, name="picture%06d.jpg"):
    os.makedirs(folder, exist_ok=True)
    if len(os.listdir(folder)) >= n:
        return
    for i in range(n):
        with open(os.path.join(folder, name % i), "wb") as f:
            f.write(jpeg)

def write_ini(path, sections):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = []
    for name, entries in sections:
        lines += ["[%s]" % name, "Count=%d" % len(entries)]
        lines += ["%d=%s" % (k + 1, e) for k, e in enumerate(entries)]
        lines.append("")
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")

pics = os.path.join(data, "pics10000")
fill(pics, 10000)
fill(os.path.join(data, "big"), 100000)
for f in range(50):
    fill(os.path.join(data, "favs", "f%02d" % f), 200)
home = os.path.join(data, "home")
os.makedirs(home, exist_ok=True)
settings = "[Browser]\r\nRoot=/\r\nPath=%s/\r\n" % home
for kind in ("none", "tags"):
    folder = os.path.join(data, "config-" + kind, "Kalmora")
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "Settings.cfg"), "w").write(settings)
# 200 tags of 250 paths each, spread over the 10,000 pictures (each in five tags).
tags = [("Tag_Tag%03d" % t, ["%s/picture%06d.jpg" % (pics, (t * 50 + k * 40 + t // 40) % 10000) for k in range(250)])
        for t in range(200)]
write_ini(os.path.join(data, "config-tags", "Kalmora", "TagRegistry.cfg"),
          [("TagRegistry", ["Tag%03d" % t for t in range(200)])] + tags)
big = os.path.join(data, "big")
for n in (10000, 100000):
    paths = ["%s/picture%06d.jpg" % (big, i) for i in range(n)]
    write_ini(os.path.join(data, "tag%d" % n, "TagRegistry.cfg.base"),
              [("Tag_Big", paths), ("TagRegistry", ["Big"])])
    open(os.path.join(data, "tag%d" % n, "paths.txt"), "w").write("\n".join(paths) + "\n")
PY
mkdir -p "$data/program/Help"
cp -r "$root/help/." "$data/program/Help/"

export HOME="$data/home" QT_QPA_PLATFORM=offscreen
out="$work/results.txt"
: >"$out"

# The two builds differ by a fifth at most: fewer runs than 15 let one slow run decide.
"$build/tags_bench" build "$data" $(( runs < 15 ? 15 : runs )) | tee -a "$out"

for n in 10000 100000; do
  cp "$data/tag$n/TagRegistry.cfg.base" "$data/tag$n/TagRegistry.cfg"
  for ((r = 0; r < runs; r++)); do
    s=$(date +%s%N); xargs -d '\n' stat -- <"$data/tag$n/paths.txt" >/dev/null; e=$(date +%s%N)
    echo "RESULT stat $n $(( (e - s) / 1000 ))" >>"$out"
  done
  "$build/tags_bench" tag "$data/tag$n/TagRegistry.cfg" Big "$data/new$n-" "$runs" | tee -a "$out"
done

folders=()
for f in $(seq -f '%02g' 0 49); do folders+=("$data/favs/f$f"); done
for ((r = 0; r < runs; r++)); do
  s=$(date +%s%N); ls -l "${folders[@]}" >/dev/null; e=$(date +%s%N)
  echo "RESULT ls 50 $(( (e - s) / 1000 ))" >>"$out"
done
"$build/tags_bench" collate "$data" 50 "$runs" | tee -a "$out"
"$build/tags_bench" collate "$data" 10 "$runs" | tee -a "$out"

python3 - "$out" <<'PY'
import statistics, sys
r = {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        f = line.split()
        r.setdefault((f[1], int(f[2])), []).append(float(f[3]))
med = lambda k: statistics.median(r[k])
# Shell timings are in microseconds.
none, tags = med(("build_none", 10000)), med(("build_tags", 10000))
stat10, stat100 = med(("stat", 10000)) / 1000.0, med(("stat", 100000)) / 1000.0
tag10, tag100 = med(("tag", 10000)), med(("tag", 100000))
loop10 = med(("statloop", 10000))
ls50 = med(("ls", 50)) / 1000.0
col50, col10 = med(("collate", 50)), med(("collate", 10))
print()
print("median ms: build 10000 with tags %.1f, without %.1f" % (tags, none))
print("median ms: tag into 10000 %.1f, into 100000 %.1f; stat 10000 %.1f, 100000 %.1f; stat() loop 10000 %.1f"
      % (tag10, tag100, stat10, stat100, loop10))
print("median ms: collate 50x200 %.1f, 10x200 %.1f; ls -l 50 folders %.1f" % (col50, col10, ls50))
def goal(name, a, b, ratio, target, ok):
    print("GOAL tags.%s: %s vs %s = %.2f (target %s) %s" % (name, a, b, ratio, target, "PASS" if ok else "FAIL"))
goal("build_with_tags", "%.1f ms" % tags, "no tag file %.1f ms" % none, tags / none, "<= 1.2", tags / none <= 1.2)
goal("tag_into_10000", "%.1f ms" % tag10, "stat %.1f ms" % stat10, tag10 / stat10, "<= 3", tag10 / stat10 <= 3)
goal("tag_100000_over_10000", "%.1f ms" % tag100, "%.1f ms" % tag10, tag100 / tag10, "<= 12", tag100 / tag10 <= 12)
goal("collate_50x200", "%.1f ms" % col50, "ls -l %.1f ms" % ls50, col50 / ls50, "<= 2", col50 / ls50 <= 2)
goal("collate_50_over_10", "%.1f ms" % col50, "%.1f ms" % col10, col50 / col10, "<= 7.5 (linear: 5)", col50 / col10 <= 7.5)
PY
