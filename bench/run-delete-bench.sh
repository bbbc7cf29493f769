#!/usr/bin/env bash
# Delete Permanently against rm -rf: copies of the generated tree, each
# counted and removed by dirspan-delete-bench (as the window does, on a
# thread of its own, watched for progress) or by du + rm -rf, alternating,
# warm. Prints the medians and the longest stretch without progress.
#   bench/run-delete-bench.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
case "${1:-}" in -h | --help) sed -n '2,6p' "$0" | cut -c3-; exit 0 ;; esac
runs=${1:-3}
bench_make_tree
bench_build_targets dirspan-delete-bench
work=$(mktemp -d "$(dirname "$bench_tree")/dirspan-delete-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "tree: $bench_tree ($(find "$bench_tree" | wc -l) names); $(nproc) cores"
dirspan_ms=""; rm_ms=""
for ((i = 0; i < runs; i++)); do
    cp -a "$bench_tree" "$work/a"; cp -a "$bench_tree" "$work/b"; sync
    start=$(date +%s%N)
    line=$("$bench_build/bin/dirspan-delete-bench" "$work/a")
    dirspan_ms+="$(( ($(date +%s%N) - start) / 1000000 )) "
    echo "$line"
    start=$(date +%s%N)
    du -s "$work/b" >/dev/null; rm -rf "$work/b"
    rm_ms+="$(( ($(date +%s%N) - start) / 1000000 )) "
done
d=$(tr ' ' '\n' <<<"$dirspan_ms" | grep . | median)
r=$(tr ' ' '\n' <<<"$rm_ms" | grep . | median)
echo "Delete Permanently (tally + removal) median $d ms; du + rm -rf median $r ms; ratio $(awk "BEGIN{printf \"%.2f\", $d/$r}")"
