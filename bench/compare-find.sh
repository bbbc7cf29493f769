#!/usr/bin/env bash
# Checks dirspan-report's totals against find(1) for every subfolder of
# FOLDER and for its loose files: apparent sizes of every non-folder entry,
# links not followed. Prints the total, the number of subfolders and every
# mismatch; exits 1 on a mismatch.
#   bench/compare-find.sh FOLDER [PATTERN...]
# With patterns, both count only files whose names match one of them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
folder=${1:?usage: compare-find.sh FOLDER [PATTERN...]}; shift
bench_build_targets dirspan-report

report_args=(); name_test=()
if [ $# -gt 0 ]; then
    report_args=(--pattern "$(IFS=';'; echo "$*")")
    name_test=("(")
    for p in "$@"; do name_test+=(-name "$p" -o); done
    name_test[${#name_test[@]}-1]=")"
fi

find_sum() { find "$@" ! -type d "${name_test[@]}" -printf '%s\n' 2>/dev/null | awk '{s+=$1} END {printf "%.0f\n", s}'; }

total=0; folders=0; mismatches=0
# NUL-ended records keep every path byte as it is.
while IFS=$'\t' read -r -d '' size path; do
    if [[ $path == \** ]]; then
        expected=$(find_sum "${path:1}" -mindepth 1 -maxdepth 1)
    else
        expected=$(find_sum "$path")
        folders=$((folders + 1))
    fi
    total=$((total + size))
    if [ "$size" != "$expected" ]; then
        mismatches=$((mismatches + 1))
        printf 'MISMATCH %s: dirspan %s, find %s\n' "$path" "$size" "$expected"
    fi
done < <("$bench_build/bin/dirspan-report" "$folder" --null "${report_args[@]}"; [ $? -ne 3 ] || echo "(some folders could not be read)" >&2)
echo "$folder: total $total bytes in $folders subfolders and the loose files; $mismatches mismatches"
[ "$mismatches" -eq 0 ]
