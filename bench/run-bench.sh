#!/usr/bin/env bash
# Times the engine's walk against du on a generated tree, warm cache,
# alternating runs, and prints medians and ratios.
#   bench/run-bench.sh [RUNS]
# Environment: DIRSPAN_BENCH_TREE (default /tmp/dirspan-bench-tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
tree=${DIRSPAN_BENCH_TREE:-/tmp/dirspan-bench-tree}
build=$root/build-bench

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDIRSPAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target dirspan-bench dirspan-make-tree >/dev/null
[ -d "$tree" ] || "$build/bin/dirspan-make-tree" "$tree"

filter3='*.jpg;*.gif;*.png'

# Prints the run's wall time in milliseconds.
time_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

declare -A samples
tools=(du bench_all bench_three)
run_tool() {
    case $1 in
        du) du -s --apparent-size -b "$tree" ;;
        bench_all) "$build/bin/dirspan-bench" "$tree" '*' ;;
        bench_three) "$build/bin/dirspan-bench" "$tree" "$filter3" ;;
    esac
}

for t in "${tools[@]}"; do run_tool "$t" >/dev/null; done # warm the cache
for ((i = 0; i < runs; i++)); do
    for t in "${tools[@]}"; do
        samples[$t]+="$(time_ms run_tool "$t") "
    done
done

declare -A med
for t in "${tools[@]}"; do
    med[$t]=$(tr ' ' '\n' <<<"${samples[$t]}" | grep . | median)
done
echo "tree: $tree ($(find "$tree" -type f | wc -l) files, $(find "$tree" -type d | wc -l) folders), $runs runs each"
echo "du -s --apparent-size -b   median ${med[du]} ms"
echo "dirspan-bench '*'          median ${med[bench_all]} ms   ratio $(awk "BEGIN{printf \"%.2f\", ${med[bench_all]}/${med[du]}}")"
echo "dirspan-bench '$filter3' median ${med[bench_three]} ms   ratio $(awk "BEGIN{printf \"%.2f\", ${med[bench_three]}/${med[du]}}")"
"$build/bin/dirspan-bench" "$tree" '*'
"$build/bin/dirspan-bench" "$tree" "$filter3" | tail -1
"$build/bin/dirspan-bench" --matcher
