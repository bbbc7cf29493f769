/*
 * Opens, examines and lists folders directly through system calls, including paths too long for
 * one call, and tells which devices hold pseudo file systems. TFolderReader owns one descriptor at
 * a time: Open or Adopt supplies it, Next hands out entries from the caller's buffer and refills
 * that when it runs dry, and Close or Release gives the descriptor up. TPseudoFileSystems answers
 * from the mounts read at construction and looks further only for a device it does not find there.
 */
#include "FolderListing.h"

#include "MountInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <climits>
#include <linux/magic.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

bool FolderExists(const std::string &path) noexcept
{
    struct stat st;
    return !path.empty() && StatAnyLength(path.c_str(), st, true) && S_ISDIR(st.st_mode);
}

int OpenAnyLength(const char *path, int flags) noexcept
{
    std::size_t length = std::strlen(path);
    int fd;
    // PATH_MAX includes the ending NUL, so a path of PATH_MAX - 1 bytes still fits in one call.
    if (length < PATH_MAX) {
        do {
            fd = ::open(path, flags);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }
    // Folders on the way are followed, as a one-call lookup follows them.
    char piece[PATH_MAX];
    int at = AT_FDCWD;
    while (length >= PATH_MAX) {
        // Each piece ends at the last slash that leaves room for the NUL. With PATH_MAX at 4096, a
        // path of 5000 bytes and a slash at 4090 gives a piece of 4090 bytes, then 909 more to
        // open relative to it. No slash past the start means that a single name is too long.
        std::size_t cut = PATH_MAX - 1;
        while (cut > 0 && path[cut] != '/')
            --cut;
        if (cut == 0) {
            if (at != AT_FDCWD)
                ::close(at);
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(piece, path, cut);
        piece[cut] = '\0';
        const int next = ::openat(at, piece, O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Kept because the close below may overwrite errno before the failure is reported.
        const int saved = errno;
        if (at != AT_FDCWD)
            ::close(at);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        at = next;
        path += cut + 1;
        length -= cut + 1;
    }
    do {
        // When the cut fell on a trailing slash nothing is left of the path, and "." opens the
        // folder just reached. The loop above ran at least once, so at is a real descriptor to be
        // closed afterwards.
        fd = ::openat(at, *path ? path : ".", flags);
    } while (fd < 0 && errno == EINTR);
    const int saved = errno;
    ::close(at);
    errno = saved;
    return fd;
}

int OpenAtRetry(int dirFd, const char *name, int flags) noexcept
{
    int fd;
    do {
        fd = ::openat(dirFd, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int StatAtRetry(int dirFd, const char *name, struct stat &st, int flags) noexcept
{
    int result;
    do {
        result = ::fstatat(dirFd, name, &st, flags);
    } while (result != 0 && errno == EINTR);
    return result;
}

bool GlanceAt(int at, const char *name, struct stat &st, bool &mountRoot) noexcept
{
    struct statx sx;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
    int result;
    do {
        result = ::statx(at, name, flags, STATX_TYPE | STATX_MODE | STATX_INO, &sx);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return false;
    // Only device, inode and mode are filled in; sizes, times and link counts stay zero and must
    // not be read from this result.
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    // The mask says whether the attribute is reported at all. Without it mountRoot is false, which
    // then means unknown rather than not a mount.
    mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

bool StatAnyLength(const char *path, struct stat &st, bool follow) noexcept
{
    if (std::strlen(path) < PATH_MAX)
        return (follow ? ::stat(path, &st) : ::lstat(path, &st)) == 0;
    // O_PATH needs no read permission on the target itself, and together with O_NOFOLLOW it opens
    // a link as such, so fstat answers as lstat would.
    const int fd = OpenAnyLength(path, O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    return ok;
}

bool TFolderReader::Open(const char *path, bool followLink) noexcept
{
    Close();
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!followLink)
        flags |= O_NOFOLLOW;
    fd_ = OpenAnyLength(path, flags);
    error_ = fd_ < 0 ? errno : 0;
    // Equal positions make Next read afresh instead of handing out entries left in the buffer by
    // the previous folder.
    pos_ = end_ = 0;
    return fd_ >= 0;
}

void TFolderReader::Adopt(int fd) noexcept
{
    Close();
    fd_ = fd;
    error_ = 0;
    pos_ = end_ = 0;
}

int TFolderReader::Release() noexcept
{
    const int fd = fd_;
    // Forgetting the descriptor keeps Close and the destructor from closing what the caller now
    // owns.
    fd_ = -1;
    return fd;
}

void TFolderReader::Close() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool TFolderReader::Next(TListedEntry &entry) noexcept
{
    // error_ is left as it is here, so the reason of a failed Open can still be read after a loop
    // over Next.
    if (fd_ < 0)
        return false;
    for (;;) {
        // One getdents64 call brings many entries; the next call overwrites the buffer, and with
        // it the names handed out earlier.
        if (pos_ >= end_) {
            ssize_t got;
            do {
                got = ::getdents64(fd_, buf_, bufSize_);
            } while (got < 0 && errno == EINTR);
            // An error half way (the folder removed under us) ends the
            // listing with what was read so far.
            if (got <= 0) {
                error_ = got < 0 ? errno : 0;
                return false;
            }
            pos_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        const auto *d = reinterpret_cast<const struct dirent64 *>(buf_ + pos_);
        // Records differ in length, and d_reclen, padding included, leads to the next one.
        pos_ += d->d_reclen;
        entry.Name = std::string_view(d->d_name);
        switch (d->d_type) {
        case DT_DIR:
            entry.IsFolder = true;
            break;
        case DT_UNKNOWN: {
            // Some file systems do not report the type in the listing.
            struct stat st;
            // An entry whose attributes cannot be read is reported as no folder.
            entry.IsFolder = StatAtRetry(fd_, d->d_name, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            break;
        }
        default:
            entry.IsFolder = false;
        }
        return true;
    }
}

bool TFolderReader::Stat(struct stat &st) const noexcept
{
    return fd_ >= 0 && ::fstat(fd_, &st) == 0;
}

bool TFolderReader::StatEntry(std::string_view name, struct stat &st) noexcept
{
    // Names from Next() are NUL-terminated inside the read buffer, and so
    // are the names a walk keeps.
    return fd_ >= 0 && StatAtRetry(fd_, name.data(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

Size TFolderReader::SizeOf(std::string_view name) noexcept
{
    // Names from Next() are NUL-terminated inside the read buffer.
    struct stat st;
    if (fd_ < 0 || ::fstatat(fd_, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return static_cast<Size>(st.st_size);
}

namespace {

bool IsPseudoTypeName(std::string_view type)
{
    static constexpr std::string_view kPseudo[] = {
        "proc",   "sysfs",  "devtmpfs", "devpts", "cgroup",  "cgroup2",   "debugfs",     "tracefs",  "securityfs",
        "pstore", "bpf",    "configfs", "fusectl", "mqueue", "hugetlbfs", "binfmt_misc", "efivarfs", "autofs",
    };
    return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

bool IsPseudoMagic(long type)
{
    // devtmpfs is in the list of names but not here, as statfs normally reports it with the number
    // of an ordinary tmpfs.
    static constexpr long kMagic[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,      DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
        DEBUGFS_MAGIC,    TRACEFS_MAGIC,    SECURITYFS_MAGIC,   PSTOREFS_MAGIC,     BPF_FS_MAGIC,
        0x62656570 /* configfs */, 0x65735543 /* fusectl */, 0x19800202 /* mqueue */, HUGETLBFS_MAGIC,
        0x42494e4d /* binfmt_misc */, EFIVARFS_MAGIC, 0x0187 /* autofs */,
    };
    return std::find(std::begin(kMagic), std::end(kMagic), type) != std::end(kMagic);
}

} // namespace

namespace {

// Each mount's device and whether its type is a pseudo file system's;
// false when there is no mount table to read.
template <class F> bool ReadMountTable(F f)
{
    const std::optional<std::vector<TMountInfo>> table = ReadMountInfo();
    if (!table)
        return false;
    for (const TMountInfo &mount : *table)
        f(makedev(mount.major, mount.minor), IsPseudoTypeName(mount.fsType));
    return true;
}

// A device mounted after the table was read: the table as it is now. Only
// without a table is the file system asked, through statfs.
template <class StatFs> bool IsPseudoNow(dev_t device, StatFs statFs)
{
    // Stays false when the table was read but does not list the device; statfs is not asked in
    // that case.
    bool pseudo = false;
    // An exception while reading the table, such as one for lack of memory, is treated like a
    // missing table and leads on to statfs.
    try {
        if (ReadMountTable([&](dev_t mounted, bool isPseudo) {
                if (mounted == device)
                    pseudo = isPseudo;
            }))
            return pseudo;
    } catch (...) {
    }
    struct statfs fs;
    // A statfs that fails counts as not pseudo.
    return statFs(fs) == 0 && IsPseudoMagic(static_cast<long>(fs.f_type));
}

} // namespace

TPseudoFileSystems::TPseudoFileSystems()
{
    // Without a mount table the list stays empty, and each lookup then goes through IsPseudoNow.
    ReadMountTable([this](dev_t device, bool pseudo) { mounts_.push_back({device, pseudo}); });
}

bool TPseudoFileSystems::IsPseudo(const char *path, dev_t device) const
{
    // The first row for the device decides. A device found later is not added to the list, since
    // threads read it without a lock, so it is looked up anew each time.
    for (const Mount &m : mounts_)
        if (m.device == device)
            return m.pseudo;
    return IsPseudoNow(device, [path](struct statfs &fs) { return ::statfs(path, &fs); });
}

bool TPseudoFileSystems::IsPseudoFd(int fd, dev_t device) const
{
    for (const Mount &m : mounts_)
        if (m.device == device)
            return m.pseudo;
    return IsPseudoNow(device, [fd](struct statfs &fs) { return ::fstatfs(fd, &fs); });
}
