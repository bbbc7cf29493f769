#!/usr/bin/env bash
# Huge trees: dirspan-report and du on the bench tree, four copies of it and
# sixteen (about 1.2 M and 4.8 M files), warm and alternating, then the peak
# memory of the report with and without its count kept and of the window's
# walk. The copies are made once under $DIRSPAN_BENCH_HUGE
# (/tmp/dirspan-huge): copies 1–4 in q1/, 5–16 beside it.
#   bench/run-huge-bench.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
case "${1:-}" in -h | --help) sed -n '2,7p' "$0" | cut -c3-; exit 0 ;; esac
runs=${1:-3}
bench_make_tree
bench_build_targets dirspan-report dirspan-bench dirspan-make-tree
huge=${DIRSPAN_BENCH_HUGE:-/tmp/dirspan-huge}
mkdir -p "$huge/q1"
for i in $(seq -w 1 16); do
    copy=$huge/c$i
    [ "$((10#$i))" -le 4 ] && copy=$huge/q1/c$i
    [ -d "$copy" ] || "$bench_build/bin/dirspan-make-tree" "$copy" >/dev/null
done

state=$(mktemp -d /tmp/dirspan-huge-state-XXXXXX)
trap 'rm -rf "$state"' EXIT
report() { XDG_STATE_HOME=$state "$bench_build/bin/dirspan-report" "$@"; }
run_report_1() { report --no-history "$bench_tree" --tsv; }
run_report_4() { report --no-history "$huge/q1" --tsv; }
run_report_16() { report --no-history "$huge" --tsv; }
run_du_1() { du -s --apparent-size -b "$bench_tree"; }
run_du_4() { du -s --apparent-size -b "$huge/q1"; }
run_du_16() { du -s --apparent-size -b "$huge"; }

echo "trees: $bench_tree, 4 copies in $huge/q1, 16 in $huge; $(nproc) cores"
echo "== warm: $runs runs each, alternating (ratios to the report on one tree)"
bench_compare "$runs" report_1 report_4 report_16 du_1 du_4 du_16
echo "== peak memory on 16 copies"
/usr/bin/time -f "dirspan-report --no-history: %e s, peak %M KiB" \
    "$bench_build/bin/dirspan-report" --no-history "$huge" --tsv >/dev/null
XDG_STATE_HOME=$state /usr/bin/time -f "dirspan-report, count kept: %e s, peak %M KiB" \
    "$bench_build/bin/dirspan-report" "$huge" --tsv >/dev/null
echo "the window's walk (dirspan-bench --window):"
"$bench_build/bin/dirspan-bench" "$huge" '*' --window
