#!/usr/bin/env bash
# Checks the Debian package that tools/make-deb.sh built: its control
# fields, that it holds what the build installs and nothing else, that the
# programs in it run, and (through tools/check-install.sh) that what the
# build installs is complete: both programs, the desktop entry, icons,
# metadata, man pages, translations and the default filter list.
#
#   tools/check-deb.sh [BUILD_DIR]      # build-deb/ by default
set -euo pipefail
DIRSPAN_ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$DIRSPAN_ROOT/build-deb}" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

shopt -s nullglob
debs=("$build"/dirspan_*.deb)
[ ${#debs[@]} = 1 ] || fail "$build holds ${#debs[@]} packages dirspan_*.deb, not one"
deb=${debs[0]}
stage=$(mktemp -d /tmp/dirspan-deb-XXXXXX)
trap 'rm -rf "$stage"' EXIT

version=$(sed -n 's/^#define DIRSPAN_VERSION "\(.*\)"$/\1/p' "$build/generated/Version.h")
[ -n "$version" ] || fail "no version in $build/generated/Version.h"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dirspan ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for library in libqt6widgets6 libsqlite3-0 zlib1g; do
    grep -q "$library" <<<"$depends" || fail "Depends has no $library: $depends"
done

# The files in the package (dpkg-deb -c: permissions, owner, size, date,
# time, path), folders left out.
packed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | LC_ALL=C sort)
for file in /usr/bin/dirspan /usr/bin/dirspan-report /usr/share/applications/org.dirspan.Dirspan.desktop \
            /usr/share/man/man1/dirspan.1.gz /usr/share/man/man1/dirspan-report.1.gz \
            /usr/share/dirspan/translations/dirspan_de.qm /usr/share/dirspan/DirspanFilters.txt; do
    grep -qxF "$file" <<<"$packed" || fail "the package holds no $file"
done
DESTDIR="$stage/installed" cmake --install "$build" --prefix /usr >/dev/null
diff -u <(cd "$stage/installed" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort) <(printf '%s\n' "$packed") \
    || fail "the package differs from what the build installs (- installed, + packed)"

# The programs as packed (stripped) run.
dpkg-deb -x "$deb" "$stage/packed"
[ "$("$stage/packed/usr/bin/dirspan-report" --version)" = "$version" ] || fail "packed dirspan-report --version"
[ "$(QT_QPA_PLATFORM=offscreen "$stage/packed/usr/bin/dirspan" --version)" = "dirspan $version" ] \
    || fail "packed dirspan --version"

"$DIRSPAN_ROOT/tools/check-install.sh" "$build" >/dev/null
echo "package check passed: $(basename "$deb")"
