#!/usr/bin/env bash
# Times dirspan-report --tsv against du, ncdu and gdu on the generated tree,
# warm cache, alternating runs. Installs ncdu and gdu (Debian packages) when
# missing; nothing else needs them.
#   bench/run-report-bench.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-7}
for p in ncdu gdu; do
    if ! command -v "$p" >/dev/null; then
        sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        "${sudo[@]}" apt-get install -y -qq "$p" >/dev/null
    fi
done
bench_make_tree
bench_build_targets dirspan-report

run_du() { du -s --apparent-size -b "$bench_tree"; }
run_report() { "$bench_build/bin/dirspan-report" "$bench_tree" --tsv; }
run_ncdu() { ncdu -0 -o /dev/null "$bench_tree"; }
run_gdu() { gdu -n -p -c "$bench_tree"; }

echo "tree: $bench_tree, $runs runs each"
bench_compare "$runs" du report ncdu gdu
