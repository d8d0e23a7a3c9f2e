#!/usr/bin/env bash
# INI store speed: load a list section of 10,000 and 100,000 entries and read every entry
# with TBigIniFile, SimpleIni, inih and QSettings (medians of several runs, one process),
# and time WriteList of the same sizes. Ours is also read in batches of about a million entries
# (100 reads of 10k, 10 of 100k), whose per-read medians make the growth ratio.
# Ends with GOAL lines, judged on CPU time: at 100k at least 7x as fast as SimpleIni; 100k at
# most 12 times 10k, read and WriteList.
#   bench/ini/run.sh [runs]
source "$(dirname "$0")/../common.sh"
bench_init ini 9 "$@"
mkdir -p "$work/data"

# The build tools and Qt, and the peers measured against: SimpleIni and inih.
"$root/scripts/deps.sh" g++ python3 libsimpleini-dev libinih-dev

src="$root/src/foundation"
bin="$work/ini_bench"
sources=("$root/bench/ini/ini_bench.cpp" "$src/BigIniFile.cpp" "$src/IniLineReader.cpp" "$src/IniCodecs.cpp"
         "$src/IniSection.cpp" "$src/TSectionList.cpp" "$src/TextUtils.cpp" "$src/AtomicFile.cpp"
         "$src/FileDescriptor.cpp" "$src/FileLock.cpp" "$src/Paths.cpp")
if [ ! -x "$bin" ] || [ -n "$(find "${sources[@]}" "$src"/*.h -newer "$bin" 2>/dev/null)" ]; then
  echo "building $bin"
  g++ -std=c++20 -O2 -DNDEBUG -fPIC -I"$root/src" $(pkg-config --cflags Qt6Core Qt6Gui) \
    "${sources[@]}" $(pkg-config --libs Qt6Core Qt6Gui inih INIReader simpleini) -o "$bin"
fi

out="$work/results.txt"
"$bin" "$work/data" "$runs" 10000 100000 | tee "$out"
rm -f "$work"/data/list-*.ini

python3 - "$out" <<'EOF'
import sys
cpu, wall = {}, {}
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        _, name, n, c, w = line.split()
        cpu[(name, int(n))] = float(c)
        wall[(name, int(n))] = float(w)
big, small = 100000, 10000
print()
for n in (small, big):
    print("median ms at %d entries (CPU / wall): " % n +
          ", ".join("%s %.1f / %.1f" % (k[0], v, wall[k]) for k, v in sorted(cpu.items()) if k[1] == n))
# Goals on CPU time (user + system): the machine is shared, and waiting for a core is not ours.
ours = cpu[("read.TBigIniFile", big)]
peers = {k[0][5:]: v for k, v in cpu.items() if k[1] == big and k[0].startswith("read.") and k[0] != "read.TBigIniFile"}
best = min(peers, key=peers.get)
print("fastest peer at %d: %s %.2f ms (%.2fx ours)" % (big, best, peers[best], peers[best] / ours))
def goal(name, a, b, ratio, target, ok):
    print("GOAL ini.%s: %.2f ms vs %s = %.2f (target %s) %s" % (name, a, b, ratio, target, "PASS" if ok else "FAIL"))
speedup = peers["SimpleIni"] / ours
goal("read100k_vs_SimpleIni", ours, "SimpleIni %.2f ms" % peers["SimpleIni"], speedup, ">= 7", speedup >= 7)
b_big, b_small = cpu[("readbatch.TBigIniFile", big)], cpu[("readbatch.TBigIniFile", small)]
goal("read_100k_over_10k", b_big, "%.3f ms (per read, in batches)" % b_small, b_big / b_small, "<= 12", b_big / b_small <= 12)
w_big, w_small = cpu[("writelist.TBigIniFile", big)], cpu[("writelist.TBigIniFile", small)]
goal("writelist_100k_over_10k", w_big, "%.2f ms" % w_small, w_big / w_small, "<= 12", w_big / w_small <= 12)
EOF
