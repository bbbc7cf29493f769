/*
 * Opens a folder by its absolute path while refusing symbolic links, in one kernel call where
 * openat2 works and otherwise by a walk down from the root. The first way reports ENOSYS to have
 * the second tried; any other error of it is final. Success gives an O_PATH descriptor that the
 * caller owns and must close.
 */
#include "LinkFreeOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace {

constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// -1 with ENOSYS where the kernel (or a seccomp filter) has no openat2.
int OpenWithOpenat2(const std::string &path)
{
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
    open_how how{};
    how.flags = kFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0 && (errno == EPERM || errno == E2BIG))
        errno = ENOSYS; // filtered, or an older structure: go name by name
    return static_cast<int>(fd);
#else
    (void)path;
    errno = ENOSYS;
    return -1;
#endif
}

// Opens each name relative to the descriptor of the folder before it, so only one descriptor is
// held from step to step. Empty names and "." are skipped: "/a//b/" opens "/", then "a", then "b".
int OpenNameByName(const std::string &path)
{
    int fd = ::open("/", kFlags);
    std::size_t at = 0;
    while (fd >= 0 && at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string name = path.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == ".")
            continue;
        const int next = ::openat(fd, name.c_str(), kFlags);
        // close may change errno, so openat's value is kept across it for the caller.
        const int error = errno;
        ::close(fd);
        fd = next;
        errno = error;
    }
    return fd;
}

} // namespace

int OpenFolderWithoutLinks(const std::string &path, TLinkFreeOpen how)
{
    if (path.empty() || path.front() != '/') {
        errno = EINVAL;
        return -1;
    }
    int fd = -1;
    if (how == TLinkFreeOpen::Best) {
        fd = OpenWithOpenat2(path);
        if (fd >= 0 || errno != ENOSYS)
            return fd;
    }
    fd = OpenNameByName(path);
    if (fd < 0)
        return -1;
    // O_PATH with O_NOFOLLOW opens a link itself where O_DIRECTORY lets it.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = ENOTDIR;
        return -1;
    }
    return fd;
}
