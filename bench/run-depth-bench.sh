#!/usr/bin/env bash
# A chain of folders DEPTH deep (default 10,000; "d" inside "d", a one-byte
# file in each): dirspan-report against du, warm, medians of alternating
# runs, with each one's peak memory. Made on /dev/shm when it can be:
# removing a chain that deep from a disk takes minutes.
#   bench/run-depth-bench.sh [DEPTH] [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
case "${1:-}" in -h | --help) sed -n '2,6p' "$0" | cut -c3-; exit 0 ;; esac
depth=${1:-10000}
runs=${2:-5}
bench_build_targets dirspan-report
base=/tmp
[ -w /dev/shm ] && base=/dev/shm
chain=$(mktemp -d "$base/dirspan-depth-XXXXXX")
trap 'rm -rf "$chain"' EXIT
python3 - "$chain" "$depth" <<'PY'
import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
for _ in range(int(sys.argv[2])):
    f = os.open("f", os.O_CREAT | os.O_WRONLY, 0o644, dir_fd=fd)
    os.write(f, b"x")
    os.close(f)
    os.mkdir("d", dir_fd=fd)
    nxt = os.open("d", os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = nxt
PY
report=$bench_build/bin/dirspan-report
run_du() { du -s --apparent-size -b "$chain"; }
run_report() { "$report" "$chain" --tsv; }
echo "chain of $depth folders in $chain"
bench_compare "$runs" du report
for t in du report; do
    kb=$( { /usr/bin/time -f '%M' bash -c "$(declare -f run_$t); chain='$chain'; report='$report'; run_$t" >/dev/null; } 2>&1 | tail -1)
    echo "$t peak memory: $kb KiB"
done
