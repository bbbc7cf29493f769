/*
 * Reads an entry's attributes with statx, which unlike fstatat also reports mount roots, and hands
 * them on as a struct stat; a second function makes a cache key out of a filter.
 */
#include "MountRoot.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sysmacros.h>

bool StatMountAware(int at, const char *name, struct stat &st, bool &mountRoot) noexcept
{
    struct statx sx;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    int result;
    do {
        result = ::statx(at, name, flags, STATX_BASIC_STATS, &sx);
    } while (result != 0 && errno == EINTR);
    // A failed call leaves st and mountRoot as they were.
    if (result != 0)
        return false;
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    // The mask tells whether the mark is supported at all; where it is not, a clear attribute bit
    // proves nothing and mountRoot is false.
    mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

std::string OneFileSystemKey(std::string_view filter)
{
    std::string key(filter);
    key += "\none file system";
    return key;
}
