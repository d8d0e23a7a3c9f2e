#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp into build-fuzz/<name>: clang with libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, over the core libraries (no widgets, no display needed).
#   fuzz/build.sh            all targets
#   fuzz/build.sh NAME...    only these (e.g. ini_fuzz)
# JOBS sets the build's parallelism (default: the number of cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-fuzz
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cxx=${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++)}
# -O1 keeps the fuzzers quick while the stacks of findings stay readable; asserts stay on.
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DKALMORA_FUZZ=ON -DKALMORA_TESTS=OFF >/dev/null
if [ $# -eq 0 ]; then set -- kalmora_fuzzers; fi
cmake --build "$out" -j "${JOBS:-$(nproc)}" --target "$@"
for f in "$root"/fuzz/*_fuzz.cpp; do
  name=$(basename "$f" .cpp)
  if [ -x "$out/$name" ]; then echo "built $out/$name"; fi
done
