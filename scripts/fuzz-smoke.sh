#!/usr/bin/env bash
# Builds every fuzz target (fuzz/build.sh) and runs each for a short while over its corpus
# under AddressSanitizer and UndefinedBehaviorSanitizer. A crash, hang, leak, oversized
# allocation or failed oracle on the committed corpus fails the run; one the brief run finds
# is reported and fails it with FUZZ_STRICT=1. FUZZ_SECONDS sets the time per target (20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-20}
"$root/fuzz/build.sh" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=$root/build-fuzz/findings
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
failed=()
found=()
for source in "$root"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  # Findings are kept in build-fuzz/findings; new inputs never enter the committed corpus.
  corpus=$work/$name
  mkdir -p "$corpus"
  [ -d "$root/fuzz/corpus/$name" ] && cp "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  limits=(-timeout=10 -rss_limit_mb=512 -malloc_limit_mb=512)
  # The committed corpus holds every mended finding: replaying it is the regression test,
  # and a failure there fails the run.
  if ! (cd "$work" && "$root/build-fuzz/$name" "${limits[@]}" -runs=0 "$corpus" >"$work/$name.replay.log" 2>&1); then
    echo "fuzz $name: the committed corpus FAILED"
    tail -n 40 "$work/$name.replay.log"
    failed+=("$name")
    continue
  fi
  # A fixed seed: a run on the same code explores the same inputs, so a finding can be replayed.
  args=(-seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" "${limits[@]}" -print_final_stats=1
        -artifact_prefix="$findings/$name-")
  [ -f "$root/fuzz/$name.dict" ] && args+=(-dict="$root/fuzz/$name.dict")
  if (cd "$work" && "$root/build-fuzz/$name" "${args[@]}" "$corpus" >"$work/$name.log" 2>&1); then
    echo "fuzz $name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs, ok"
  else
    # A new input the brief run found is reported with its file, and fails the run only
    # with FUZZ_STRICT=1: what it finds is new work, not a regression of this change.
    echo "fuzz $name: NEW FINDING"
    tail -n 40 "$work/$name.log"
    ls "$findings/$name-"* 2>/dev/null || true
    found+=("$name")
  fi
done
if [ ${#found[@]} -gt 0 ]; then
  echo "fuzz targets with new findings (kept in $findings): ${found[*]}"
  [ "${FUZZ_STRICT:-0}" = 1 ] && failed+=("${found[@]}")
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
echo "fuzz targets: committed corpora replayed clean"
