#!/usr/bin/env bash
# Times the largest files and the file types: the walk that collects them
# against the same walk without, and dirspan-report --largest 1000 against
# du, on a generated tree, warm cache, alternating runs.
#   bench/run-files-bench.sh [RUNS]
# Environment: DIRSPAN_BENCH_TREE (default /tmp/dirspan-bench-tree).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-9}
bench_make_tree
bench_build_targets dirspan-bench dirspan-report

report=$bench_build/bin/dirspan-report
run_du() { du -s "$bench_tree"; }
run_du_apparent() { du -s --apparent-size -b "$bench_tree"; }
run_walk() { "$bench_build/bin/dirspan-bench" "$bench_tree" '*'; }
run_walk_files() { "$bench_build/bin/dirspan-bench" "$bench_tree" '*' --files 1000; }
run_report() { "$report" "$bench_tree" --tsv --no-history; }
run_report_largest() { "$report" "$bench_tree" --largest 1000 --tsv --no-history; }
run_report_types() { "$report" "$bench_tree" --types --tsv --no-history; }
run_report_largest_jpg() { "$report" "$bench_tree" --largest 1000 --tsv --no-history --pattern '*.jpg'; }

echo "tree: $bench_tree ($(find "$bench_tree" -type f | wc -l) files, $(find "$bench_tree" -type d | wc -l) folders), $runs runs each"
bench_compare "$runs" walk walk_files
bench_compare "$runs" du du_apparent report report_largest report_types report_largest_jpg
"$bench_build/bin/dirspan-bench" "$bench_tree" '*' --files 1000
/usr/bin/time -f "report --largest 1000: peak memory %M KiB" "$report" "$bench_tree" --largest 1000 --tsv --no-history >/dev/null
