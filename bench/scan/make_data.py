"""Test data for the scan and verify benchmarks: random-byte files named .jpg (only
size and CRC are read) and collections whose entries carry their CRC-32 and size.

  make_data.py files FOLDER COUNT MIN_KB MAX_KB SIZES   files f00000.jpg.. in d00..dNN
  make_data.py collection OUT.Kalmora FILE...           one category "Bench"
  make_data.py collection OUT.Kalmora --moved-from DIR FILE...
        entries name DIR/<file name>: the pictures "were" there before they moved
"""
import os
import sys
import zlib


def make_files(folder, count, min_kb, max_kb, sizes):
    noise = os.urandom(max_kb * 1024 + 64)
    span = max_kb * 1024 - min_kb * 1024
    for i in range(count):
        sub = os.path.join(folder, "d%02d" % (i // 1000))
        os.makedirs(sub, exist_ok=True)
        # Few distinct sizes, so that many files share the size of an entry.
        size = min_kb * 1024 + ((i * 7919) % sizes) * (span // sizes)
        head = b"%08d" % i
        start = (i * 131) % 64
        with open(os.path.join(sub, "f%05d.jpg" % i), "wb") as f:
            f.write(head + noise[start:start + size - len(head)])


def make_collection(out, files, moved_from=None):
    entries, crcs, sizes = [], [], []
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        entries.append(os.path.join(moved_from, os.path.basename(path)) if moved_from else path)
        crcs.append("%08X" % (zlib.crc32(data) & 0xFFFFFFFF))
        sizes.append(str(len(data)))
    lines = ["[Categories]", "Count=1", "1=Bench", ""]
    for section, values in (("Cat_Bench", entries), ("CRC_Bench", crcs), ("Check_Bench", sizes)):
        lines += ["[%s]" % section, "Count=%d" % len(values)]
        lines += ["%d=%s" % (n + 1, v) for n, v in enumerate(values)]
        lines.append("")
    with open(out, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


if sys.argv[1] == "files":
    make_files(sys.argv[2], *map(int, sys.argv[3:7]))
elif sys.argv[1] == "collection":
    args = sys.argv[3:]
    moved = None
    if args and args[0] == "--moved-from":
        moved, args = args[1], args[2:]
    if len(args) == 1 and args[0].startswith("@"):
        args = open(args[0][1:]).read().split("\n")
        args = [a for a in args if a]
    make_collection(sys.argv[2], args, moved)
