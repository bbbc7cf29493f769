#!/usr/bin/env bash
# Two builds side by side in one run, alternating: the walk against du (warm,
# then cold), and the count history's cost (count kept against not). For a
# change that must leave the walk as fast as before, give the ratios of both.
# OLD and NEW are folders holding a release build's dirspan-report and
# dirspan-bench (for example a copy of build-bench/bin made before the change).
#   bench/run-before-after.sh OLD NEW [RUNS] [COLD_RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
case "${1:-}" in -h | --help | "") sed -n '2,7p' "$0" | cut -c3-; exit 0 ;; esac
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
runs=${3:-7}
cold_runs=${4:-5}
bench_make_tree

state_old=$(mktemp -d /tmp/dirspan-before-XXXXXX)
state_new=$(mktemp -d /tmp/dirspan-after-XXXXXX)
trap 'rm -rf "$state_old" "$state_new"' EXIT
run_du() { du -s --apparent-size -b "$bench_tree"; }
run_old_report() { "$old/dirspan-report" --no-history "$bench_tree" --tsv; }
run_new_report() { "$new/dirspan-report" --no-history "$bench_tree" --tsv; }
run_old_window_rule() { "$old/dirspan-bench" "$bench_tree" '*' --window; }
run_new_window_rule() { "$new/dirspan-bench" "$bench_tree" '*' --window; }
run_old_jpg() { "$old/dirspan-report" --no-history "$bench_tree" --tsv --pattern '*.jpg'; }
run_new_jpg() { "$new/dirspan-report" --no-history "$bench_tree" --tsv --pattern '*.jpg'; }
run_old_kept() { XDG_STATE_HOME=$state_old "$old/dirspan-report" "$bench_tree" --tsv; }
run_new_kept() { XDG_STATE_HOME=$state_new "$new/dirspan-report" "$bench_tree" --tsv; }
walk=(du old_report new_report old_window_rule new_window_rule old_jpg new_jpg)

echo "tree: $bench_tree; $(nproc) cores; old: $old; new: $new"
echo "== warm: $runs runs each, alternating"
bench_compare "$runs" "${walk[@]}"
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
    echo "== cold: page cache dropped before each run; $cold_runs runs each, alternating"
    bench_compare_cold "$cold_runs" "${walk[@]}"
else
    echo "== cold: skipped (dropping the page cache needs root)"
fi
echo "== the count history: kept against not, warm, $runs runs each, alternating"
bench_compare "$runs" old_report old_kept new_report new_kept
