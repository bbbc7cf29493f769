#!/usr/bin/env bash
# Times Move to Trash to the updated bars, and Undo, on a copy of the
# generated tree of its own (the bench moves folders out and back).
#   bench/run-act-bench.sh [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_tree=${DIRSPAN_ACT_BENCH_TREE:-/tmp/dirspan-act-bench-tree}
bench_make_tree
bench_build_targets dirspan-act-bench
QT_QPA_PLATFORM=offscreen "$bench_build/bin/dirspan-act-bench" "$bench_tree" "${1:-5}" 2>/dev/null
