#!/usr/bin/env bash
# Brings the .ts files of app/translations up to date with the texts in the
# sources (new texts come in unfinished, gone ones are dropped); translate
# them with Qt Linguist (linguist) or a text editor. The build turns them into
# .qm files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
cd "$root"
for ts in app/translations/*.ts; do
    "$lupdate" -no-obsolete -locations none -extensions cpp,h app filters errors bargraph -ts "$ts"
done
