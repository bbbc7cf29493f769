/*
 * Opens files and folders below a folder held by descriptor, and reads files to tell whether their
 * contents are equal. Both ways in try openat2 first and walk the path one name at a time where
 * that call is not to be had. HashContent compares the opened file with the device, inode, size
 * and time recorded for it, hashes up to a limit and compares again, while SameBytes works on two
 * descriptors its caller has already opened. The checks are made on descriptors, not paths, so
 * they concern the very file whose bytes are read.
 */
#include "ContentRead.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xxhash.h>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace {

// O_PATH needs no read permission on the folder itself, and such a descriptor still serves as the
// starting point of the next openat.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK: a FIFO put in a file's place does not hold the open up; the
// fstat after it then refuses it.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

int OpenBeneathWithOpenat2(int root, const std::string &relative, int flags = kFileFlags)
{
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
    // Zeroed, because openat2 refuses a mode other than 0 when no file is to be created.
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
    // EPERM can come from a sandbox that filters the call, E2BIG from a kernel that does not know
    // this size of struct. Both become ENOSYS, the one error on which the callers go on to the
    // walk by name.
    if (fd < 0 && (errno == EPERM || errno == E2BIG))
        errno = ENOSYS;
    return static_cast<int>(fd);
#else
    (void)root, (void)relative, (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

// For "a/b/c" this opens a, then b inside it, both with kFolderFlags, and c with lastFlags. Each
// openat gets a single name and O_NOFOLLOW, so no step passes through a link. An empty name is
// refused like "." and "..", so a doubled or trailing slash fails with EXDEV.
int OpenBeneathNameByName(int root, const std::string &relative, int lastFlags = kFileFlags)
{
    // A duplicate, so that the loop can close every folder it leaves without closing the caller's
    // root.
    int folder = ::dup(root);
    std::size_t at = 0;
    while (folder >= 0) {
        const std::size_t slash = relative.find('/', at);
        const std::string name = relative.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (name.empty() || name == "." || name == "..") {
            ::close(folder);
            errno = EXDEV;
            return -1;
        }
        const bool last = slash == std::string::npos;
        const int next = ::openat(folder, name.c_str(), last ? lastFlags : kFolderFlags);
        // Kept because the close that follows may overwrite errno.
        const int error = errno;
        ::close(folder);
        if (last || next < 0) {
            errno = error;
            return next;
        }
        folder = next;
        at = slash + 1;
    }
    // Reached only when dup failed, with its errno still set.
    return -1;
}

// The size and the modification time in nanoseconds are compared too, since a file rewritten in
// place keeps its device and inode.
bool SameFile(const struct stat &st, const TContentFile &file)
{
    return st.st_dev == file.Device && st.st_ino == file.Inode && static_cast<Size>(st.st_size) == file.Bytes &&
           static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec == file.ModifiedNs;
}

// Reads up to buffer's size at offset, again where a read was cut short by
// a signal. 0 at the end, -1 with errno on failure.
ssize_t ReadAt(int fd, std::span<std::byte> buffer, off_t offset)
{
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

} // namespace

int OpenRegularBeneath(int root, std::string_view relative)
{
    const std::string path(relative);
    // openat ignores its folder when given an absolute path, so one is refused before anything is
    // opened.
    if (path.empty() || path.front() == '/') {
        errno = EXDEV;
        return -1;
    }
    int fd = OpenBeneathWithOpenat2(root, path);
    if (fd < 0 && errno == ENOSYS)
        fd = OpenBeneathNameByName(root, path);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int OpenFolderBeneath(int root, std::string_view relative)
{
    // A new descriptor, so the caller closes the result the same way whether or not it stands for
    // root.
    if (relative.empty())
        return ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    const std::string path(relative);
    if (path.front() == '/') {
        errno = EXDEV;
        return -1;
    }
    const int fd = OpenBeneathWithOpenat2(root, path, kFolderFlags);
    // Only ENOSYS leads to the second way; any other error, such as a link met on the path, is the
    // final answer.
    if (fd >= 0 || errno != ENOSYS)
        return fd;
    return OpenBeneathNameByName(root, path, kFolderFlags);
}

TContentReadResult HashContent(int root, const TContentFile &file, std::uint64_t limit, std::span<std::byte> buffer,
                               std::atomic<std::uint64_t> &read, const std::atomic<bool> &cancel)
{
    TContentReadResult result;
    const int fd = OpenRegularBeneath(root, file.Path);
    if (fd < 0) {
        // Gone, or no longer a regular file reached without a link: not
        // the file the walk saw. Anything else keeps it from being read.
        const int error = errno;
        const bool changed = error == ENOENT || error == ENOTDIR || error == ELOOP || error == EINVAL;
        result.End = changed ? TContentReadEnd::Changed : TContentReadEnd::Unreadable;
        result.Error = error;
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !SameFile(st, file)) {
        ::close(fd);
        result.End = TContentReadEnd::Changed;
        return result;
    }
    const auto bytes = static_cast<std::uint64_t>(file.Bytes);
    // For a file of 10000 bytes, a limit of 4096 gives 4096, while 0 or 20000 gives 10000. An
    // empty file gives 0: the loop is skipped and the hash is that of no bytes.
    const std::uint64_t want = limit == 0 || limit > bytes ? bytes : limit;
    if (want == bytes)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    XXH3_state_t *state = XXH3_createState();
    if (!state) {
        ::close(fd);
        result.End = TContentReadEnd::Unreadable;
        result.Error = ENOMEM;
        return result;
    }
    XXH3_128bits_reset(state);
    std::uint64_t done = 0;
    while (done < want) {
        if (cancel.load(std::memory_order_relaxed)) {
            result.End = TContentReadEnd::Cancelled;
            break;
        }
        // The last chunk is cut to what is still wanted, so a limited hash never takes in bytes
        // past the limit.
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), want - done));
        const ssize_t got = ReadAt(fd, buffer.first(chunk), static_cast<off_t>(done));
        if (got < 0) {
            result.End = TContentReadEnd::Unreadable;
            result.Error = errno;
            break;
        }
        if (got == 0) { // shorter than when it was walked
            result.End = TContentReadEnd::Changed;
            break;
        }
        XXH3_128bits_update(state, buffer.data(), static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
        // Counted as soon as hashed and not taken back if the file later turns out changed or the
        // read is cancelled.
        read.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
    }
    // End starts out as Read and each early way out of the loop replaces it, so only a loop that
    // got all it wanted is digested.
    if (result.End == TContentReadEnd::Read) {
        const XXH128_hash_t hash = XXH3_128bits_digest(state);
        result.Hash = {hash.low64, hash.high64};
        // Written to while it was read: the bytes hashed may be of neither
        // version.
        if (::fstat(fd, &st) != 0 || !SameFile(st, file))
            result.End = TContentReadEnd::Changed;
    }
    XXH3_freeState(state);
    ::close(fd);
    return result;
}

bool SameBytes(int a, int b, std::span<std::byte> bufferA, std::span<std::byte> bufferB)
{
    // The smaller of the two, so both reads ask for the same range. Neither buffer may be empty:
    // reads of no bytes would look like the end of both files.
    const std::size_t chunk = std::min(bufferA.size(), bufferB.size());
    for (off_t at = 0;;) {
        const ssize_t gotA = ReadAt(a, bufferA.first(chunk), at);
        const ssize_t gotB = ReadAt(b, bufferB.first(chunk), at);
        // A failed read counts as a difference, so true is returned only after both files were
        // read to their end.
        if (gotA < 0 || gotB < 0 || gotA != gotB)
            return false;
        if (gotA == 0)
            return true;
        if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(gotA)) != 0)
            return false;
        at += gotA;
    }
}
