/*
 * Starts a helper process that mounts a file system which never answers, and takes both away
 * again. The constructor reports failure through error_ instead of throwing, and sets mounted_
 * only after the helper's message has arrived through a pipe. Release undoes whatever was reached,
 * whether called by the constructor, a test or the destructor.
 */
#include "HungMount.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

HungMount::HungMount(const std::string &mountPoint) : mountPoint_(mountPoint)
{
#ifndef DIRSPAN_HUNG_FUSE
    error_ = "the never-answering FUSE helper was not built (no libfuse3 development files)";
    return;
#else
    if (::geteuid() != 0) {
        error_ = "mounting a FUSE file system here needs root";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        error_ = std::string("no usable /dev/fuse: ") + std::strerror(errno);
        return;
    }
    int ready[2];
    // Close-on-exec drops both pipe ends in the helper, while the copy that dup2 puts on its
    // standard output stays open. If the helper dies, the pipe therefore reports its end.
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    const std::string helper = DIRSPAN_HUNG_FUSE;
    char *argv[] = {const_cast<char *>(helper.c_str()), const_cast<char *>(mountPoint_.c_str()), nullptr};
    const int spawned = ::posix_spawn(&pid_, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    // posix_spawn returns the error number itself, so strerror gets spawned and not errno.
    if (spawned != 0) {
        pid_ = -1;
        ::close(ready[0]);
        error_ = "cannot start " + helper + ": " + std::strerror(spawned);
        return;
    }
    // "ready" comes once the kernel has mounted it; the helper ends at once
    // when mounting is refused.
    char buffer[16] = {};
    std::size_t got = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Six is the length of "ready\n". Waiting in slices of 100 ms lets the deadline be checked
    // even when the helper stays silent.
    while (got < 6 && std::chrono::steady_clock::now() < giveUp) {
        pollfd p{ready[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        // A short read is continued: after "rea" got is 3 and the rest lands at buffer + 3. The
        // last byte stays zero.
        const ssize_t n = ::read(ready[0], buffer + got, sizeof buffer - 1 - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(ready[0]);
    if (std::strncmp(buffer, "ready\n", 6) != 0) {
        error_ = "the FUSE file system could not be mounted here";
        Release();
        return;
    }
    mounted_ = true;
#endif
}

void HungMount::Release()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Resetting pid_ and mounted_ makes a second call do nothing, as when a test calls Release
        // before the destructor does.
        pid_ = -1;
    }
    if (mounted_) {
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
}

HungMount::~HungMount()
{
    Release();
}
