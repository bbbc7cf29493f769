/*
 * Decides whether a folder or file may be moved or deleted, answering with a sentence that says
 * why not, or with an empty string. CurrentActPlaces gathers the user's places, and WhyNotActOn
 * holds the folder's captured device and inode against them. The checks run from the most specific
 * reason to the most general, and the first that matches gives the text. Two helpers carry the
 * comparisons: one asks whether the folder is a place, the other climbs from the place towards the
 * root looking for the folder. The mount table comes last, read once for both questions asked of
 * it.
 */
#include "ActRefusal.h"

#include "MountPoints.h"

#include <cerrno>
#include <climits>
#include <string>
#include <vector>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the folder is `place` or one of the folders above it, told by
// device and inode, so that no spelling of either path can slip by.
bool IsOrHolds(const TFolderIdentity &folder, const std::string &place)
{
    if (place.empty())
        return false;
    // O_PATH needs no read permission on the folder itself. A place that cannot be opened, such as
    // one that does not exist, matches nothing.
    int fd = ::open(place.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    dev_t lastDevice = 0;
    ino_t lastInode = 0;
    // Climbs from the place, not down from the folder, so the cost is the depth of one path. For
    // /home/ann/x the folders compared are x, ann, home and the root. The bound ends the climb in
    // any case.
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            break;
        if (st.st_dev == folder.Device && st.st_ino == folder.Inode) {
            found = true;
            break;
        }
        // The first pass has no earlier folder to compare with: lastDevice and lastInode still
        // hold their initial zeros.
        if (depth > 0 && st.st_dev == lastDevice && st.st_ino == lastInode)
            break; // ".." of the root is the root
        lastDevice = st.st_dev;
        lastInode = st.st_ino;
        // The parent is opened relative to the descriptor, so this must come before the close.
        const int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
        if (fd < 0)
            break;
    }
    // Still open after a match, at the root or when fstat failed; already -1 when the parent could
    // not be opened.
    if (fd >= 0)
        ::close(fd);
    return found;
}

bool SameFolder(const TFolderIdentity &folder, const std::string &place)
{
    struct stat st;
    return !place.empty() && ::stat(place.c_str(), &st) == 0 && st.st_dev == folder.Device &&
           st.st_ino == folder.Inode;
}

std::string ProgramFolder()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating zero, so the length it returned must bound the string.
    std::string path(self, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    // "/opt/d/prog" gives "/opt/d"; "/prog" has its only slash at 0 and gives "/", where a plain
    // substr would give an empty string.
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

TActPlaces CurrentActPlaces()
{
    TActPlaces places;
    const char *home = std::getenv("HOME");
    // A HOME that is set but empty counts as unset and falls through to the password database.
    if (home && *home) {
        places.Home = home;
    } else if (const passwd *user = ::getpwuid(::getuid())) {
        places.Home = user->pw_dir;
    }
    const char *dataHome = std::getenv("XDG_DATA_HOME");
    // The XDG base-folder rules ignore a relative XDG_DATA_HOME.
    places.DataHome = dataHome && *dataHome == '/' ? std::string(dataHome) : places.Home + "/.local/share";
    places.ProgramFolder = ProgramFolder();
    places.Uid = ::getuid();
    places.OtherHomes = OtherUsersHomes(places.Uid);
    return places;
}

namespace {

bool IsMountPoint(const TFolderIdentity &folder, const std::vector<TMountPoint> &mounts)
{
    if (folder.Path == "/")
        return true;
    struct stat parent;
    // A parent that cannot be examined counts as a mount point, so doubt leads to a refusal.
    if (::lstat(folder.ParentPath().c_str(), &parent) != 0 || parent.st_dev != folder.Device)
        return true;
    // A bind mount of a folder of the same file system keeps its device.
    struct statx sx;
    // The mask tells whether the attribute is reported at all; without it a clear bit proves
    // nothing, and the mount table below decides.
    if (::statx(AT_FDCWD, folder.Path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return true;
    const std::string canonical = CanonicalFolderPath(folder);
    return !canonical.empty() && IsListedMountPoint(mounts, canonical);
}

// The first of the places that is the folder itself, or the first that the
// folder holds; found is then the place.
enum class TPlaceMatch { None, Is, Holds };
TPlaceMatch MatchPlaces(const TFolderIdentity &folder, const std::vector<std::string> &places, std::string &found)
{
    // Exact matches are sought over the whole list first. With /usr/bin listed before /usr, a
    // single pass would report that /usr holds /usr/bin instead of being a system folder itself.
    for (const std::string &place : places)
        if (SameFolder(folder, place)) {
            found = place;
            return TPlaceMatch::Is;
        }
    for (const std::string &place : places)
        if (IsOrHolds(folder, place)) {
            found = place;
            return TPlaceMatch::Holds;
        }
    return TPlaceMatch::None;
}

// Empty when nothing is mounted below the folder; otherwise the reason to refuse, also when its
// path cannot be resolved.
std::string HeldMountPoint(const TFolderIdentity &folder, const std::vector<TMountPoint> &mounts)
{
    const std::string canonical = CanonicalFolderPath(folder);
    if (canonical.empty())
        return "The folder that holds this folder can no longer be found. Nothing was done.";
    const std::vector<std::string> below = MountPointsBelow(mounts, canonical);
    if (below.empty())
        return {};
    std::string why = "This folder holds a mount point, " + below.front();
    // Only the first is named: three mount points below read as that one "(and 2 more)".
    if (below.size() > 1)
        why += " (and " + std::to_string(below.size() - 1) + " more)";
    return why + ": another file system, or a bind mount, is mounted there, and would go with it. "
                 "Unmount it first.";
}

} // namespace

bool IsMountPoint(const TFolderIdentity &folder, const std::string &mountInfo)
{
    return IsMountPoint(folder, ReadMountPoints(mountInfo));
}

std::string WhyNotActOn(const TFolderIdentity &folder, const TActPlaces &places)
{
    if (folder.Path == "/" || SameFolder(folder, "/"))
        return "This is the root folder \"/\", which holds the whole system.";
    // The exact test goes before IsOrHolds, which is also true for the folder itself and would
    // give the wrong sentence.
    if (SameFolder(folder, places.Home))
        return "This is your home folder.";
    if (IsOrHolds(folder, places.Home))
        return "This folder holds your home folder.";
    if (SameFolder(folder, places.ProgramFolder))
        return "Dirspan itself runs from this folder.";
    if (IsOrHolds(folder, places.ProgramFolder))
        return "This folder holds the folder Dirspan runs from.";
    std::string place;
    switch (MatchPlaces(folder, places.SystemFolders, place)) {
    case TPlaceMatch::Is:
        return "This is a folder of the system itself, which it needs to run.";
    case TPlaceMatch::Holds:
        return "This folder holds " + place + ", a folder of the system itself, which it needs to run.";
    case TPlaceMatch::None:
        break;
    }
    switch (MatchPlaces(folder, places.OtherHomes, place)) {
    case TPlaceMatch::Is:
        return "This is the home folder of another user.";
    case TPlaceMatch::Holds:
        return "This folder holds " + place + ", the home folder of another user.";
    case TPlaceMatch::None:
        break;
    }
    const std::vector<TMountPoint> mounts = ReadMountPoints(places.MountInfo);
    // Asked before the empty-table check, since device and statx can reveal a mount point without
    // the table.
    if (IsMountPoint(folder, mounts))
        return folder.IsFolder ? "This folder is a mount point: another file system, or a bind mount, is mounted "
                                 "on it. Unmount it instead."
                               : "This file is a mount point: a bind mount shows another file here. Unmount it "
                                 "instead.";
    // A file has nothing below it, so the table's contents matter no further.
    if (!folder.IsFolder)
        return {};
    // No real system has an empty mount table: one that cannot be read
    // cannot tell what this folder holds.
    if (mounts.empty())
        return "The mount table " + places.MountInfo +
               " cannot be read, so whether a file system is mounted inside this folder cannot be told. "
               "Nothing was done.";
    return HeldMountPoint(folder, mounts);
}
