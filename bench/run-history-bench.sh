#!/usr/bin/env bash
# The count history's cost: dirspan-report on the 300,000-file tree with its
# count kept against --no-history (warm, alternating), then the write time
# of one run's 14,000 folder rows and the database's size after 20 counts.
#   bench/run-history-bench.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
case "${1:-}" in -h | --help) sed -n '2,5p' "$0" | cut -c3-; exit 0 ;; esac
runs=${1:-9}
bench_make_tree
bench_build_targets dirspan-report dirspan-history-bench

state=$(mktemp -d /tmp/dirspan-history-state-XXXXXX)
trap 'rm -rf "$state"' EXIT
report=$bench_build/bin/dirspan-report
run_without() { XDG_STATE_HOME=$state "$report" "$bench_tree" --tsv --no-history; }
run_with() { XDG_STATE_HOME=$state "$report" "$bench_tree" --tsv; }

echo "tree: $bench_tree; $(nproc) cores"
echo "== dirspan-report, count kept against not: $runs runs each, alternating"
bench_compare "$runs" without with
echo "== the history after those runs (with its log): $(cat "$state"/dirspan/history.sqlite* | wc -c) bytes"
echo "== writes of one run's rows (dirspan-history-bench)"
"$bench_build/bin/dirspan-history-bench" "$bench_tree" 20
