#!/usr/bin/env bash
# Builds the Debian package of Dirspan into build-deb/:
#
#   tools/make-deb.sh
#   sudo apt-get install ./build-deb/dirspan_*.deb
#
# A release build without tests, installed under /usr; the package's
# dependencies come from the programs themselves (dpkg-shlibdeps).
# ./test builds it too, and checks it with tools/check-deb.sh.
set -euo pipefail
DIRSPAN_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$DIRSPAN_ROOT/tools/setup.sh"

# Every part that CMakeLists.txt builds by default but the benchmarks, so
# that a part added there (or one a program comes to need) is never left out.
default_parts=$(sed -n 's/^ *set(DIRSPAN_PARTS \([^)]*\))$/\1/p' "$DIRSPAN_ROOT/CMakeLists.txt")
[ -n "$default_parts" ] || { echo "make-deb.sh: no default DIRSPAN_PARTS in CMakeLists.txt" >&2; exit 1; }
parts=$(printf '%s\n' $default_parts | grep -vx bench | paste -sd ';')

# dpkg-dev brings dpkg-shlibdeps; CPack's Debian generator calls file(1).
dirspan_install_missing dpkg-dev file
dirspan_build build-deb -DCMAKE_BUILD_TYPE=Release -DDIRSPAN_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    "-DDIRSPAN_PARTS=$parts"
cd "$DIRSPAN_ROOT/build-deb"
rm -f dirspan_*.deb
cpack -G DEB
ls "$DIRSPAN_ROOT"/build-deb/dirspan_*.deb
