# Sourced by bench/scan/run.sh and bench/verify/run.sh: installs what they need, builds a
# Release kalmora-cli and sets $cli; also ms START_NS END_NS -> milliseconds.
"$root/scripts/deps.sh" python3
if [[ ! -f /usr/include/isa-l/crc.h ]]; then
  echo "NOTE: optional ISA-L (libisal-dev) is missing: the checksums are measured with the zlib fallback"
fi
build="$root/build-bench-cli"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALMORA_TESTS=OFF >/dev/null
cmake --build "$build" --target kalmora_cli -j2 >/dev/null
cli="$build/bin/kalmora-cli"
ms() { echo $(( ($2 - $1) / 1000000 )); }
