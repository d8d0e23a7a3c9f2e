#!/usr/bin/env bash
# The kill loops at many more points than the test suite runs them: copies (with and
# without the no-replace rename), moves by rename and across file systems, renames, and a
# scan that moves and relinks, each killed at KALMORA_KILL_POINTS points (300 unless set).
# Each loop checks after every kill and the next run: no file lost, no tag lost, no entry
# left pointing where its picture was, no temporary file after the next write.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export KALMORA_KILL_POINTS=${KALMORA_KILL_POINTS:-300}
cmake --build "$build" -j2 --target test_foundation test_tools test_collection
export QT_QPA_PLATFORM=offscreen
"$build/bin/test_foundation" --gtest_filter='*CopyKillLoop*'
"$build/bin/test_tools" --gtest_filter='*KillLoop*:*RenameRunKilled*'
"$build/bin/test_collection" --gtest_filter='*KilledAnywhere*'
