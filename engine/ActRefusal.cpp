#include "ActRefusal.h"

#include "MountPoints.h"

#include <cerrno>
#include <climits>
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
    int fd = ::open(place.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    dev_t lastDevice = 0;
    ino_t lastInode = 0;
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            break;
        if (st.st_dev == folder.Device && st.st_ino == folder.Inode) {
            found = true;
            break;
        }
        if (depth > 0 && st.st_dev == lastDevice && st.st_ino == lastInode)
            break; // ".." of the root is the root
        lastDevice = st.st_dev;
        lastInode = st.st_ino;
        const int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
        if (fd < 0)
            break;
    }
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
    std::string path(self, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

TActPlaces CurrentActPlaces()
{
    TActPlaces places;
    const char *home = std::getenv("HOME");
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
    return places;
}

bool IsMountPoint(const TFolderIdentity &folder, const std::string &mountInfo)
{
    if (folder.Path == "/")
        return true;
    struct stat parent;
    if (::lstat(folder.ParentPath().c_str(), &parent) != 0 || parent.st_dev != folder.Device)
        return true;
    // A bind mount of a folder of the same file system keeps its device.
    struct statx sx;
    if (::statx(AT_FDCWD, folder.Path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return true;
    const std::string canonical = CanonicalFolderPath(folder);
    return !canonical.empty() && IsListedMountPoint(ReadMountPoints(mountInfo), canonical);
}

std::string WhyNotActOn(const TFolderIdentity &folder, const TActPlaces &places)
{
    if (folder.Path == "/" || SameFolder(folder, "/"))
        return "This is the root folder \"/\", which holds the whole system.";
    if (SameFolder(folder, places.Home))
        return "This is your home folder.";
    if (IsOrHolds(folder, places.Home))
        return "This folder holds your home folder.";
    if (SameFolder(folder, places.ProgramFolder))
        return "Dirspan itself runs from this folder.";
    if (IsOrHolds(folder, places.ProgramFolder))
        return "This folder holds the folder Dirspan runs from.";
    if (IsMountPoint(folder, places.MountInfo))
        return "This folder is a mount point: another file system, or a bind mount, is mounted on it. "
               "Unmount it instead.";
    return {};
}
