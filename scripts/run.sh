#!/usr/bin/env bash
# Builds a Release Kalmora and starts it; arguments are passed on to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALMORA_TESTS=OFF >/dev/null
cmake --build "$root/build-release" --target kalmora kalmora_help
exec "$root/build-release/bin/Kalmora" "$@"
