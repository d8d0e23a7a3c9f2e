#!/usr/bin/env bash
# FileCRC speed: a 1 GiB file in the page cache against zlib's crc32 over the same bytes
# in memory, and the cost per 50 KB file. Builds its own small program; data under /tmp.
# Ends with a GOAL line: FileCRC at least 3.5x as fast as zlib.
#   RUNS=n bench/crc/run.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d /tmp/kalmora-crc-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The compiler, zlib and ISA-L; cksum (the peer) comes with the system.
"$root/scripts/deps.sh" g++

flags=(-std=c++20 -O2 -DNDEBUG -Wall -Wextra -I"$root/src")
libs=(-lz)
if [[ -f /usr/include/isa-l/crc.h ]]; then
  flags+=(-DKALMORA_HAVE_ISAL=1)
  libs+=(-lisal)
else
  echo "NOTE: optional ISA-L (libisal-dev) is missing: FileCRC is measured with its zlib fallback"
fi

"${CXX:-g++}" "${flags[@]}" -o "$work/crc_bench" \
  "$root/bench/crc/crc_bench.cpp" "$root/src/foundation/FileCrc.cpp" "$root/src/foundation/Crc32Folding.cpp" "$root/src/foundation/FileDescriptor.cpp" "$root/src/foundation/Outcome.cpp" "${libs[@]}"

"$work/crc_bench" "$work/data" "${RUNS:-5}"
