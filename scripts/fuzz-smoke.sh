#!/usr/bin/env bash
# Builds every fuzz target (fuzz/build.sh) and runs each for a short while over its corpus
# under AddressSanitizer and UndefinedBehaviorSanitizer; any crash, hang, leak, oversized
# allocation or failed oracle fails the run. FUZZ_SECONDS sets the time per target (20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-20}
"$root/fuzz/build.sh" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=$root/build-fuzz/findings
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
failed=()
for source in "$root"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  # Findings are kept in build-fuzz/findings; new inputs never enter the committed corpus.
  corpus=$work/$name
  mkdir -p "$corpus"
  [ -d "$root/fuzz/corpus/$name" ] && cp "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  # A fixed seed: a run on the same code explores the same inputs, so a red run can be replayed.
  args=(-seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=512 -print_final_stats=1
        -artifact_prefix="$findings/$name-")
  [ -f "$root/fuzz/$name.dict" ] && args+=(-dict="$root/fuzz/$name.dict")
  if (cd "$work" && "$root/build-fuzz/$name" "${args[@]}" "$corpus" >"$work/$name.log" 2>&1); then
    echo "fuzz $name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs, ok"
  else
    echo "fuzz $name: FAILED"
    tail -n 40 "$work/$name.log"
    ls "$findings/$name-"* 2>/dev/null || true
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]}"
  exit 1
fi
