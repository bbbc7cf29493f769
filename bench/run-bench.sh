#!/usr/bin/env bash
# Times the engine's walk (as the window's run does it, without a window)
# against du on a generated tree, warm cache, alternating runs.
#   bench/run-bench.sh [RUNS]
# Environment: DIRSPAN_BENCH_TREE (default /tmp/dirspan-bench-tree).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-7}
bench_make_tree
bench_build_targets dirspan-bench

filter3='*.jpg;*.gif;*.png'
run_du() { du -s --apparent-size -b "$bench_tree"; }
run_bench_all() { "$bench_build/bin/dirspan-bench" "$bench_tree" '*'; }
run_bench_three() { "$bench_build/bin/dirspan-bench" "$bench_tree" "$filter3"; }

echo "tree: $bench_tree ($(find "$bench_tree" -type f | wc -l) files, $(find "$bench_tree" -type d | wc -l) folders), $runs runs each"
bench_compare "$runs" du bench_all bench_three
echo "bench_three is the filter '$filter3'"
"$bench_build/bin/dirspan-bench" "$bench_tree" '*'
"$bench_build/bin/dirspan-bench" "$bench_tree" "$filter3" | tail -1
"$bench_build/bin/dirspan-bench" --matcher
