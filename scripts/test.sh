#!/usr/bin/env bash
# Builds and runs every test twice (a normal build, then AddressSanitizer + UndefinedBehaviorSanitizer),
# then every fuzz target briefly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Paths inside the tree are hashed relative to it, so a fresh clone elsewhere reuses the
# compiler cache; without ccache installed these change nothing.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
"$root/scripts/deps.sh"
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== normal build"
run_suite "$root/build-test" -DCMAKE_BUILD_TYPE=Debug

echo "== sanitizer build (ASan + UBSan)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKALMORA_SANITIZE=ON

echo "== fuzz targets, briefly over their corpora (clang, ASan + UBSan)"
"$root/scripts/fuzz-smoke.sh"
