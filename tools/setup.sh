# Shared by ./run and ./test: install what is missing, then configure and build.
# Sourced, not executed.

# locales gives the tests localedef, to make a locale with a decimal comma;
# desktop-file-utils and appstream check the installed desktop entry and
# metadata; qt6-svg-dev lets the artwork generator write the scalable icon;
# libsqlite3-dev holds the count history (every run's totals, to show what
# changed since an earlier count). zlib1g-dev reads gzip-compressed saved
# scans (ncdu -o- | gzip). ncdu and gdu are only for the tests: they make
# saved scans of their own for the reader, and read the scans that
# dirspan-report --export writes. qt6-tools-dev (Qt's Linguist tools for
# CMake) and qt6-l10n-tools (lrelease, lupdate) turn the window's
# translations into the .qm files it loads. libfuse3-dev and fuse3 are only
# for the tests: a small FUSE file system that never answers stands in for a
# dead network server, to show that such a folder is left out and marked and
# that the run still ends.
DIRSPAN_PACKAGES=(cmake g++ make pkg-config libgtest-dev qt6-base-dev libgl-dev
                  fonts-liberation locales desktop-file-utils appstream qt6-svg-dev
                  libsqlite3-dev zlib1g-dev ncdu gdu qt6-tools-dev qt6-l10n-tools
                  libfuse3-dev fuse3)
# dbus-daemon is only for the tests: they show folders over a session bus
# of their own. qt6-base-dev brings the D-Bus library, and the daemon only as
# a recommendation, which these installs leave out.
DIRSPAN_PACKAGES+=(dbus-daemon)

dirspan_install_missing() {
    local missing=()
    local p
    for p in "${DIRSPAN_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# dirspan_build BUILD_DIR [cmake options...]
# A new build folder uses Ninja where it is installed (it is not needed); a
# folder configured before keeps its generator, which cmake cannot change.
dirspan_build() {
    local dir=$1; shift
    local generator=()
    if [ ! -e "$DIRSPAN_ROOT/$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    cmake -S "$DIRSPAN_ROOT" -B "$DIRSPAN_ROOT/$dir" "${generator[@]}" "$@" >/dev/null
    cmake --build "$DIRSPAN_ROOT/$dir" --parallel "$(nproc)"
}
