# Shared by the bench scripts. Sourced, not executed.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build=$bench_root/build-bench
bench_tree=${DIRSPAN_BENCH_TREE:-/tmp/dirspan-bench-tree}

# Builds the given targets in an optimised build of their own.
bench_build_targets() {
    cmake -S "$bench_root" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DDIRSPAN_BUILD_TESTS=OFF \
        -DDIRSPAN_BUILD_BENCH=ON >/dev/null
    cmake --build "$bench_build" --parallel "$(nproc)" --target "$@" >/dev/null
}

bench_make_tree() {
    bench_build_targets dirspan-make-tree
    [ -d "$bench_tree" ] || "$bench_build/bin/dirspan-make-tree" "$bench_tree"
}

# Prints a command's wall time in milliseconds; its output is dropped.
time_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# bench_compare RUNS NAME... : runs the function run_NAME for each name,
# alternating, after one warm-up round; prints each median and its ratio to
# the first name's.
bench_compare() {
    local t
    for t in "${@:2}"; do "run_$t" >/dev/null 2>&1; done
    bench_alternate "$@"
}

# As bench_compare, with the page cache dropped before every run instead of
# a warm-up round. Needs root.
bench_compare_cold() {
    bench_drop_caches=1 bench_alternate "$@"
}

bench_alternate() {
    local runs=$1; shift
    local -A samples
    local t i
    for ((i = 0; i < runs; i++)); do
        for t in "$@"; do
            if [ -n "${bench_drop_caches:-}" ]; then
                sync
                echo 3 >/proc/sys/vm/drop_caches
            fi
            samples[$t]+="$(time_ms "run_$t") "
        done
    done
    local base=""
    for t in "$@"; do
        local m
        m=$(tr ' ' '\n' <<<"${samples[$t]}" | grep . | median)
        [ -n "$base" ] || base=$m
        printf '%-28s median %7s ms   ratio to %s %s\n' "$t" "$m" "$1" "$(awk "BEGIN{printf \"%.2f\", $m/$base}")"
    done
}
