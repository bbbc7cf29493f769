#include "FilterFileLock.h"
#include "FolderOf.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace FilterSet {
namespace {

// A regular file at `path` to lock, made when missing; -1 when there is
// none to be had. No link is followed and nothing else is opened, so that
// what stands at that name can neither make the save create a file
// elsewhere nor make it wait on a FIFO.
int OpenLockFile(const std::string &path)
{
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | flags); // flock needs no write access
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits for the lock by trying it, more rarely as time goes on, rather than
// blocking in flock(): a blocked flock() cannot be given up after a while.
bool LockWithin(int fd, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
}

} // namespace

std::string FilterLockPath(const std::string &file)
{
    return file + ".lock";
}

TFilterFileLock::TFilterFileLock(const std::string &file, std::chrono::milliseconds patience)
{
    int fd = OpenLockFile(FilterLockPath(file));
    if (fd < 0)
        fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (!LockWithin(fd, patience)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TFilterFileLock::~TFilterFileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the one descriptor lets the lock go
}

} // namespace FilterSet
