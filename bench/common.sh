# The beginning every benchmark shares; sourced by bench/<job>/run.sh:
#   source "$(dirname "$0")/../common.sh"
#   bench_init <job> <default runs> "$@"   sets root, runs (the first argument, else the
#                                          default), work (/tmp/kalmora-bench-<job>, made)
#                                          and build (build-bench-<job> in the tree)
#   bench_build <target>...                configures bench/<job> (Release) and builds them
#   bench_timed <results> <name> <cmd>...  runs cmd once; appends "RESULT <name> <wall ms>"
#                                          and "RESULT cpu-<name> <user+system ms>"
#   bench_load                             the load average, for the lines beside figures
set -euo pipefail

bench_init() {  # job default-runs args...
  bench_job=$1
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  runs=${3:-$2}
  work=${TMPDIR:-/tmp}/kalmora-bench-$bench_job
  build="$root/build-bench-$bench_job"
  mkdir -p "$work"
}

bench_build() {  # target...
  cmake -S "$root/bench/$bench_job" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_STANDARD=20 -DCMAKE_CXX_STANDARD_REQUIRED=ON >/dev/null
  cmake --build "$build" --target "$@" -j2 >/dev/null
}

bench_timed() {  # results name command...
  local results=$1 name=$2 s e cpu
  shift 2
  s=$(date +%s%N)
  /usr/bin/time -f "TIME %U %S" "$@" >/dev/null 2>"$work/last.err" \
    || { echo "failed: $*" >&2; cat "$work/last.err" >&2; exit 1; }
  e=$(date +%s%N)
  cpu=$(grep '^TIME' "$work/last.err" | tail -1)
  echo "RESULT $name $(awk -v n=$(( e - s )) 'BEGIN { printf "%.2f", n / 1e6 }')" >>"$results"
  echo "RESULT cpu-$name $(echo "$cpu" | awk '{ printf "%.2f", ($2 + $3) * 1000 }')" >>"$results"
}

bench_load() {
  cut -d' ' -f1-3 /proc/loadavg
}
