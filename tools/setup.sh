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
# libxxhash-dev gives the duplicate search its content hash (XXH3, 128
# bits), the fast hash the duplicate finders use. btrfs-progs is only for the
# tests: a copy replaced by a clone is checked on a real btrfs in a file
# (mkfs.btrfs), whose blocks the clone must share.
DIRSPAN_PACKAGES+=(libxxhash-dev btrfs-progs)
# dbus-daemon is only for the tests: they show folders over a session bus
# of their own. qt6-base-dev brings the D-Bus library, and the daemon only as
# a recommendation, which these installs leave out.
DIRSPAN_PACKAGES+=(dbus-daemon)
# ninja-build and ccache only make builds faster: ninja schedules the build
# better than make, and ccache hands a later build of any clone the objects
# an earlier one compiled (see dirspan_build).
DIRSPAN_PACKAGES+=(ninja-build ccache)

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
# These builds are made whole, once: each target's files are compiled a few
# at a time as one (a unity build), which parses Qt's and GoogleTest's
# headers once per batch instead of once per file. The files of a batch
# share one unnamed namespace: a helper in one must not have the name of
# another's in the same target (a helper both need goes in a header, one
# that does something else gets a name of its own). DIRSPAN_UNITY_BUILD=OFF
# compiles file by file, as a developer's own build folder does. ccache,
# where it is installed, keeps the objects for the next build of any clone
# (CCACHE_BASEDIR makes the paths inside the clone the key, not the clone's
# own folder).
dirspan_build() {
    local dir=$1; shift
    local options=("-DCMAKE_UNITY_BUILD=${DIRSPAN_UNITY_BUILD:-ON}")
    if [ ! -e "$DIRSPAN_ROOT/$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        options+=(-G Ninja)
    fi
    if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
        options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
        export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$DIRSPAN_ROOT}
        # With debug information ccache would also key on the build folder's
        # full path, which differs from clone to clone.
        export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    fi
    cmake -S "$DIRSPAN_ROOT" -B "$DIRSPAN_ROOT/$dir" "${options[@]}" "$@" >/dev/null
    cmake --build "$DIRSPAN_ROOT/$dir" --parallel "$(nproc)"
}
