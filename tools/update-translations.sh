#!/usr/bin/env bash
# Brings the .ts files of app/translations up to date with the texts in the
# sources (new texts come in unfinished, gone ones are dropped); translate
# them with Qt Linguist (linguist) or a text editor. The build turns them into
# .qm files.
#
# Given .ts files (absolute paths), it updates those instead: the test that
# every window text has its translation works on a copy. $LUPDATE names the
# lupdate to use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)}
cd "$root"
if [ $# -eq 0 ]; then
    set -- app/translations/*.ts
fi
for ts in "$@"; do
    "$lupdate" -no-obsolete -locations none -extensions cpp,h app filters errors bargraph -ts "$ts"
done
