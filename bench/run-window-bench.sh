#!/usr/bin/env bash
# Times the analysis run of a real window (offscreen) against the headless
# bench's walk on the generated tree, alternating runs, and prints the
# cached descent, the time Cancel takes and the longest event gap.
#   bench/run-window-bench.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
bench_make_tree
bench_build_targets dirspan-bench dirspan-window-bench

walk_s() { "$bench_build/bin/dirspan-bench" "$bench_tree" '*' | sed -n 's/^walk \([0-9.]*\) s.*/\1/p'; }
window_line() { QT_QPA_PLATFORM=offscreen "$bench_build/bin/dirspan-window-bench" "$bench_tree" 2>/dev/null; }

walk_s >/dev/null; window_line >/dev/null # warm the cache
heads=""; windows=""
for ((i = 0; i < runs; i++)); do
    heads+="$(walk_s) "
    line=$(window_line)
    echo "$line"
    windows+="$(sed -n 's/^window run \([0-9.]*\) s.*/\1/p' <<<"$line") "
done
h=$(tr ' ' '\n' <<<"$heads" | grep . | median)
w=$(tr ' ' '\n' <<<"$windows" | grep . | median)
echo "headless walk median $h s; window run median $w s; ratio $(awk "BEGIN{printf \"%.3f\", $w/$h}")"
