#!/usr/bin/env bash
# Times dirspan-report --duplicates against the duplicate finders users have
# (jdupes, rmlint, fdupes, rdfind) on a tree of real bytes, warm and cold
# (the page cache dropped before each run: needs root), alternating runs;
# gives each one's peak memory, and checks that the groups are jdupes'
# groups, as sets of files (a file's several names are one file).
#   bench/run-duplicates-bench.sh [RUNS]
# Environment: DIRSPAN_CONTENT_TREE (default /tmp/dirspan-content-tree).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
tree=${DIRSPAN_CONTENT_TREE:-/tmp/dirspan-content-tree}
source "$bench_root/tools/setup.sh"
dirspan_install_missing jdupes rmlint fdupes rdfind
bench_build_targets dirspan-report dirspan-make-content-tree
[ -d "$tree" ] || "$bench_build/bin/dirspan-make-content-tree" "$tree"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

report=$bench_build/bin/dirspan-report
run_dirspan() { "$report" "$tree" --duplicates --no-history --tsv >"$out/dirspan.tsv"; }
run_jdupes() { jdupes -r -q "$tree" >"$out/jdupes.txt"; }
run_rmlint() { (cd "$out" && rmlint -T df -o fdupes:"$out/rmlint.txt" "$tree"); }
run_fdupes() { fdupes -r -q "$tree" >"$out/fdupes.txt"; }
run_rdfind() { rdfind -dryrun true -makeresultsfile false "$tree"; }
tools=(dirspan jdupes rmlint fdupes rdfind)

echo "tree: $tree ($(find "$tree" -type f | wc -l) names, $(du -sh "$tree" | cut -f1)), $runs runs each"
echo "warm:"
bench_compare "$runs" "${tools[@]}"
if [ "$(id -u)" = 0 ]; then
    echo "cold:"
    bench_compare_cold "$runs" "${tools[@]}"
else
    echo "cold: skipped (dropping the page cache needs root)"
fi
for t in "${tools[@]}"; do
    /usr/bin/time -f "$t: peak memory %M KiB" bash -c "$(declare -f "run_$t"); out=$out tree=$tree report=$report run_$t" \
        >/dev/null 2>"$out/time.txt" || true
    tail -1 "$out/time.txt"
done

# The groups as sets of files: each name stands for its device and inode.
run_dirspan
run_jdupes
python3 - "$out/dirspan.tsv" "$out/jdupes.txt" <<'PY'
import os, sys
def inode(path):
    st = os.lstat(path)
    return (st.st_dev, st.st_ino)
groups = {}
for line in open(sys.argv[1], 'rb'):
    number, _, path = line.rstrip(b'\n').split(b'\t', 2)
    path = path.replace(b'\\t', b'\t').replace(b'\\n', b'\n').replace(b'\\r', b'\r').replace(b'\\\\', b'\\')
    groups.setdefault(number, set()).add(inode(path))
ours = {frozenset(g) for g in groups.values()}
theirs, current = set(), set()
for line in open(sys.argv[2], 'rb'):
    line = line.rstrip(b'\n')
    if line:
        current.add(inode(line))
    elif current:
        theirs.add(frozenset(current))
        current = set()
if current:
    theirs.add(frozenset(current))
theirs = {g for g in theirs if len(g) >= 2}  # a group of one file's names is no group of copies
same = ours == theirs
print(f"groups: dirspan {len(ours)}, jdupes {len(theirs)}: {'the same' if same else 'DIFFERENT'}")
if not same:
    print(f"  only dirspan's: {len(ours - theirs)}, only jdupes': {len(theirs - ours)}")
    sys.exit(1)
PY
