#!/usr/bin/env bash
# Installs a build into a staging folder and checks what lands there: the
# file list, the desktop entry and AppStream metadata (validated), the man
# pages, and that the staged programs run and find their filter lists.
#
#   tools/check-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
stage=$(mktemp -d /tmp/dirspan-install-XXXXXX)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

expected=(
    /usr/bin/dirspan
    /usr/bin/dirspan-report
    /usr/share/applications/org.dirspan.Dirspan.desktop
    /usr/share/dirspan/DirspanFilters.txt
    /usr/share/dirspan/translations/dirspan_de.qm
    /usr/share/icons/hicolor/16x16/apps/org.dirspan.Dirspan.png
    /usr/share/icons/hicolor/32x32/apps/org.dirspan.Dirspan.png
    /usr/share/icons/hicolor/48x48/apps/org.dirspan.Dirspan.png
    /usr/share/icons/hicolor/64x64/apps/org.dirspan.Dirspan.png
    /usr/share/icons/hicolor/128x128/apps/org.dirspan.Dirspan.png
    /usr/share/icons/hicolor/256x256/apps/org.dirspan.Dirspan.png
    /usr/share/icons/hicolor/scalable/apps/org.dirspan.Dirspan.svg
    /usr/share/man/man1/dirspan-report.1.gz
    /usr/share/man/man1/dirspan.1.gz
    /usr/share/metainfo/org.dirspan.Dirspan.metainfo.xml
)
diff -u <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) \
        <(cd "$stage" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort) \
    || fail "installed files differ from the list (- expected, + installed)"

desktop-file-validate "$stage/usr/share/applications/org.dirspan.Dirspan.desktop" \
    || fail "desktop entry"
appstreamcli validate --no-net "$stage/usr/share/metainfo/org.dirspan.Dirspan.metainfo.xml" >/dev/null \
    || fail "AppStream metadata: $(appstreamcli validate --no-net "$stage/usr/share/metainfo/org.dirspan.Dirspan.metainfo.xml")"
for page in dirspan dirspan-report; do
    file="$stage/usr/share/man/man1/$page.1.gz"
    zcat "$file" | grep -q '/usr/share/dirspan/DirspanFilters.txt' || fail "$page.1 does not name the default list"
    if command -v man >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page.1: $warnings"
    fi
done

bin="$stage/usr/bin"
version=$(sed -n 's/^#define DIRSPAN_VERSION "\(.*\)"$/\1/p' "$build/generated/Version.h")
[ -n "$version" ] || fail "no version in $build/generated/Version.h"
[ "$("$bin/dirspan" --version)" = "dirspan $version" ] || fail "dirspan --version"
[ "$("$bin/dirspan-report" --version)" = "$version" ] || fail "dirspan-report --version"
for page in dirspan dirspan-report; do
    zcat "$stage/usr/share/man/man1/$page.1.gz" | head -n 1 | grep -qF "\"Dirspan $version\"" || fail "$page.1 version"
done
grep -qF "<release version=\"$version\"" "$stage/usr/share/metainfo/org.dirspan.Dirspan.metainfo.xml" \
    || fail "metainfo version"
"$bin/dirspan" --help | grep -q '^Usage: dirspan' || fail "dirspan --help"

# Installed, dirspan-report reads the default list while the user has no
# filter file, and the user's own file once there is one.
home="$stage/home"
mkdir -p "$home/Pictures"
printf 'x' > "$home/Pictures/IMG_0001.JPG"
report() { env -u XDG_CONFIG_HOME HOME="$home" "$bin/dirspan-report" "$home/Pictures" "$@"; }
report --filter Images | grep -q '^Filter: Images$' || fail "no default list for dirspan-report"
mkdir -p "$home/.config/dirspan"
printf 'Mine=*.JPG\r\n' > "$home/.config/dirspan/DirspanFilters.txt"
report --filter Mine | grep -q '^Filter: Mine$' || fail "dirspan-report does not read the user's file"
set +e; report --filter Images >/dev/null 2>&1; status=$?; set -e
[ "$status" = 2 ] || fail "the default list is read although the user has a file (exit $status)"
# A FIFO in the file's place is an error at once, never a wait for a writer.
mkfifo "$stage/fifo"
set +e; report --filter Mine --filter-file "$stage/fifo" >/dev/null 2>"$stage/fifo.err"; status=$?; set -e
[ "$status" = 2 ] && grep -q 'named pipe' "$stage/fifo.err" || fail "dirspan-report on a FIFO (exit $status)"

# The window, run by a user who cannot write the program's folder, closes on
# SIGTERM; with nothing edited it writes no filter file, neither into that
# user's configuration folder nor beside the program.
copy="$stage/copy"
mkdir -p "$copy"
cp "$bin/dirspan" "$copy/"
chmod 755 "$stage"
as_user=()
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
    chmod a-w "$bin" "$copy"
fi
run_window() { # PROGRAM CONFIG_FOLDER
    mkdir -p "$2"
    [ "$(id -u)" = 0 ] && chown 65534:65534 "$2"
    env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$2" HOME=/nonexistent \
        "${as_user[@]}" "$1" &
    local pid=$! caught=""
    # SIGTERM is caught once the window has set up its handling.
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$caught" ] && (( (16#$caught >> 14) & 1 )) && break
        sleep 0.05
    done
    kill -TERM "$pid"
    wait "$pid" || fail "$1 ended with status $? on SIGTERM"
}
run_window "$bin/dirspan" "$stage/config-installed"
# The window's own settings (dirspan.conf) may be written there; the list may not.
[ ! -e "$stage/config-installed/dirspan/DirspanFilters.txt" ] || fail "the installed window wrote an unedited list"
run_window "$copy/dirspan" "$stage/config-copy"
[ ! -e "$stage/config-copy/dirspan/DirspanFilters.txt" ] && [ ! -e "$copy/DirspanFilters.txt" ] ||
    fail "the copied window wrote an unedited list"
[ ! -e "$copy/DirspanFilters.txt" ] && [ ! -e "$bin/DirspanFilters.txt" ] || fail "a filter file beside the program"
chmod -R u+w "$stage"
echo "install check passed"
