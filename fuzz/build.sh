#!/usr/bin/env bash
# Builds the libFuzzer target for INI loading: fuzz/build.sh [output-binary]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-fuzz/ini_fuzz}
mkdir -p "$(dirname "$out")"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC \
  -I"$root/src" $(pkg-config --cflags Qt6Gui) \
  "$root/fuzz/ini_fuzz.cpp" \
  "$root/src/foundation/BigIniFile.cpp" "$root/src/foundation/IniSection.cpp" \
  "$root/src/foundation/TSectionList.cpp" "$root/src/foundation/TextUtils.cpp" \
  $(pkg-config --libs Qt6Gui) -o "$out"
echo "built $out"
