#!/usr/bin/env bash
# Every benchmark, one after another, then one table of every GOAL line.
#   bench/all.sh [job...]        all of bench/*/run.sh, or only the jobs named
# BENCH_TIMEOUT (seconds, default 2400) bounds each job, so one that hangs
# is reported as such and the rest still run. Each job's whole output is kept
# in /tmp/kalmora-bench-all/<job>.log.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
logs=${TMPDIR:-/tmp}/kalmora-bench-all
limit=${BENCH_TIMEOUT:-2400}
mkdir -p "$logs"

if [ $# -gt 0 ]; then
  jobs=("$@")
else
  jobs=()
  for script in "$root"/bench/*/run.sh; do
    jobs+=("$(basename "$(dirname "$script")")")
  done
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }

summary="$logs/summary.txt"
: >"$summary"
for job in "${jobs[@]}"; do
  script="$root/bench/$job/run.sh"
  if [ ! -x "$script" ] && [ ! -f "$script" ]; then
    echo "JOB $job missing - - 127" >>"$summary"
    continue
  fi
  before=$(load)
  echo "== $job (load before: $before)"
  start=$(date +%s)
  timeout --kill-after=30 "$limit" bash "$script" >"$logs/$job.log" 2>&1
  status=$?
  after=$(load)
  seconds=$(( $(date +%s) - start ))
  grep '^GOAL ' "$logs/$job.log" || true
  echo "   exit $status after ${seconds}s (load after: $after)"
  echo "JOB $job $seconds ${before// /,} ${after// /,} $status" >>"$summary"
  grep '^GOAL ' "$logs/$job.log" >>"$summary" || true
done

python3 - "$summary" <<'EOF'
import re, sys

goal = re.compile(r'^GOAL (\S+): (.*?) vs (.*) = (\S+) \(target ([^)]*)\) (PASS|FAIL)\s*$')
rows, jobs = [], []
job = None
for line in open(sys.argv[1]):
    parts = line.split()
    if parts[0] == 'JOB':
        job = parts[1]
        jobs.append(parts[1:])
        continue
    m = goal.match(line.strip())
    if m:
        rows.append(m.groups())
    else:
        name, _, rest = line.strip()[5:].partition(':')
        rest = re.sub(r'\s*(PASS|FAIL)$', '', rest.strip())
        rows.append((name, rest, '', '', '', 'FAIL'))

def cut(text, width):
    return text if len(text) <= width else text[:width - 1] + '~'

print()
print('%-8s %-6s %-16s %-16s %s' % ('job', 'exit', 'load before', 'load after', 'seconds'))
for name, seconds, before, after, status in jobs:
    note = '' if status == '0' else ('  TIMED OUT' if status in ('124', '137') else '  FAILED')
    print('%-8s %-6s %-16s %-16s %s%s' % (name, status, before.replace(',', ' '),
                                          after.replace(',', ' '), seconds, note))

print()
print('%-34s %-28s %-28s %-8s %-14s %s' % ('goal', 'ours', 'peer', 'ratio', 'target', 'result'))
for name, ours, peer, ratio, target, result in rows:
    print('%-34s %-28s %-28s %-8s %-14s %s' % (cut(name, 34), cut(ours, 28), cut(peer, 28),
                                               ratio, cut(target, 14), result))
passed = sum(1 for r in rows if r[5] == 'PASS')
silent = [j[0] for j in jobs if not any(r[0].split('.')[0] == j[0] for r in rows)]
print()
print('%d of %d goals pass' % (passed, len(rows)))
if silent:
    print('jobs that printed no GOAL line: ' + ', '.join(silent))
EOF
