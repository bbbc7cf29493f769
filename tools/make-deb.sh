#!/usr/bin/env bash
# Builds the Debian package of Dirspan into build-deb/:
#
#   tools/make-deb.sh
#   sudo apt-get install ./build-deb/dirspan_*.deb
#
# A release build without tests, installed under /usr; the package's
# dependencies come from the programs themselves (dpkg-shlibdeps).
set -euo pipefail
DIRSPAN_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$DIRSPAN_ROOT/tools/setup.sh"

# dpkg-dev brings dpkg-shlibdeps; CPack's Debian generator calls file(1).
dirspan_install_missing dpkg-dev file
dirspan_build build-deb -DCMAKE_BUILD_TYPE=Release -DDIRSPAN_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    "-DDIRSPAN_PARTS=errors;engine;bargraph;filters;app;report;data"
cd "$DIRSPAN_ROOT/build-deb"
rm -f dirspan_*.deb
cpack -G DEB
ls "$DIRSPAN_ROOT"/build-deb/dirspan_*.deb
