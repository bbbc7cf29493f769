#!/usr/bin/env bash
# Saved scans on the 300,000-file tree: dirspan-report --export (with its
# default workers and with one thread) against ncdu -o and against the
# report's own walk (--tsv), warm, medians of alternating runs; then the load of an export holding four copies of the
# tree (time and peak memory) against ncdu -f and gdu -f loading it.
#   bench/run-scan-bench.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
case "${1:-}" in -h | --help) sed -n '2,6p' "$0" | cut -c3-; exit 0 ;; esac
runs=${1:-7}
bench_make_tree
bench_build_targets dirspan-report dirspan-scan-bench
report=$bench_build/bin/dirspan-report
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run_export() { "$report" "$bench_tree" --export "$out/ours.json" --quiet; }
run_export_t1() { "$report" "$bench_tree" --export "$out/ours.json" --quiet --threads 1; }
run_ncdu() { ncdu -0 -o "$out/ncdu.json" "$bench_tree"; }
run_walk() { "$report" "$bench_tree" --tsv; }
run_walk_t1() { "$report" "$bench_tree" --tsv --threads 1; }

echo "tree: $bench_tree; $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== warm: $runs runs each, alternating (ratios to --export)"
bench_compare "$runs" export export_t1 ncdu walk walk_t1

run_export
"$bench_build/bin/dirspan-scan-bench" --copies 4 "$out/ours.json" "$out/four.json"
echo "four copies: $(du -h "$out/four.json" | cut -f1)"
echo "== load of the four copies"
"$bench_build/bin/dirspan-scan-bench" "$out/four.json" 5
"$report" --scan "$out/four.json" --tsv >/dev/null # warm
peak() { /usr/bin/time -f '%e s, peak %M KiB' "$@" 2>&1 >/dev/null | tail -1; }
echo "dirspan-report --scan: $(peak "$report" --scan "$out/four.json" --tsv)"
echo "ncdu -f (and -o /dev/null): $(peak ncdu -f "$out/four.json" -o /dev/null)"
echo "gdu -f -n -p: $(HOME=$out peak gdu -f "$out/four.json" -n -p)"
