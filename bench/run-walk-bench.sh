#!/usr/bin/env bash
# The walk against du, ncdu, gdu and the plain walker of floor_walk.c (the
# floor: the least a walker can do), warm and cold, at the default thread
# count, at 1, 2, 4 and 8 threads and at the window's rule, and the size on disk
# against du -s -B1;
# then the peak memory, the window's longest gap between handled events and
# its Cancel on a folder of 200,000 files, Ctrl+C in dirspan-report on that
# folder, and the cached descent.
# Cold runs drop the page cache before each run, which needs root.
#   bench/run-walk-bench.sh [RUNS] [COLD_RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
case "${1:-}" in -h | --help) sed -n '2,10p' "$0" | cut -c3-; exit 0 ;; esac
runs=${1:-7}
cold_runs=${2:-3}
for p in ncdu gdu; do
    if ! command -v "$p" >/dev/null; then
        sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        "${sudo[@]}" apt-get install -y -qq "$p" >/dev/null
    fi
done
bench_make_tree
bench_build_targets dirspan-report dirspan-bench dirspan-window-bench dirspan-floor-walk
flat=${DIRSPAN_BENCH_FLAT:-/tmp/dirspan-bench-flat}
[ -d "$flat" ] || "$bench_build/bin/dirspan-make-tree" "$flat" 200000 1 >/dev/null

# The walk alone: a kept count's cost is run-history-bench.sh's to measure.
report() { "$bench_build/bin/dirspan-report" --no-history "$@"; }
run_du() { du -s --apparent-size -b "$bench_tree"; }
run_report() { report "$bench_tree" --tsv; }
run_report_t1() { report "$bench_tree" --tsv --threads 1; }
run_report_t2() { report "$bench_tree" --tsv --threads 2; }
run_report_t4() { report "$bench_tree" --tsv --threads 4; }
run_report_t8() { report "$bench_tree" --tsv --threads 8; }
# The window's rule without a window: all the workers, one a core in while
# the processors are busy.
run_window_rule() { "$bench_build/bin/dirspan-bench" "$bench_tree" '*' --window; }
run_ncdu() { ncdu -0 -o /dev/null "$bench_tree"; }
run_gdu() { gdu -n -p -c "$bench_tree"; }
run_floor() { "$bench_build/bin/dirspan-floor-walk" "$bench_tree" 2; }
run_floor_t8() { "$bench_build/bin/dirspan-floor-walk" "$bench_tree" 8; }
run_report_jpg() { report "$bench_tree" --tsv --pattern '*.jpg'; }
run_du_disk() { du -s -B1 "$bench_tree"; }
run_report_disk() { report "$bench_tree" --tsv --disk-usage; }
tools=(du report report_t1 report_t2 report_t4 report_t8 window_rule report_jpg floor floor_t8 ncdu gdu)

echo "tree: $bench_tree; $(nproc) cores"
echo "== warm: $runs runs each, alternating"
bench_compare "$runs" "${tools[@]}"
echo "== warm, size on disk: $runs runs each, alternating"
bench_compare "$runs" du_disk report_disk
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
    echo "== cold: page cache dropped before each run; $cold_runs runs each, alternating"
    bench_compare_cold "$cold_runs" "${tools[@]}"
else
    echo "== cold: skipped (dropping the page cache needs root)"
fi

echo "== headless run (dirspan-bench), default threads"
"$bench_build/bin/dirspan-bench" "$bench_tree" '*'
echo "== window on $flat (200,000 files in one folder)"
QT_QPA_PLATFORM=offscreen "$bench_build/bin/dirspan-window-bench" "$flat" 2>/dev/null
echo "== window on the tree"
QT_QPA_PLATFORM=offscreen "$bench_build/bin/dirspan-window-bench" "$bench_tree" 2>/dev/null

echo "== Ctrl+C in dirspan-report on $flat, 5 tries"
for i in 1 2 3 4 5; do
    "$bench_build/bin/dirspan-report" --no-history "$flat" --tsv >/dev/null 2>&1 &
    pid=$!
    sleep 0.1
    start=$(date +%s%N)
    if kill -INT "$pid" 2>/dev/null; then
        wait "$pid" 2>/dev/null || true
        echo "exited $(( ($(date +%s%N) - start) / 1000000 )) ms after SIGINT"
    else
        echo "had finished before SIGINT"
    fi
done
