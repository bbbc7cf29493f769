#pragma once
#include <string>
#include <sys/types.h>

// A FUSE file system that never answers (HungFuse.c), mounted on an empty
// folder for one test: whatever touches it below the mount point waits
// until the object goes. Then the file system's process is killed, which
// makes the kernel fail every waiting request with ENOTCONN and so lets
// the waiting threads go, and the mount is taken away lazily.
//
// Needs root, /dev/fuse and the helper program: Error() says why not, for
// the test to skip with. Never stat or list the mount point itself from the
// test: that waits too.
class HungMount {
public:
    explicit HungMount(const std::string &mountPoint);
    ~HungMount();
    HungMount(const HungMount &) = delete;
    HungMount &operator=(const HungMount &) = delete;

    const std::string &Error() const { return error_; }
    // Lets the waiting threads go now (the process is killed), as the
    // destructor does first.
    void Release();

private:
    std::string mountPoint_;
    std::string error_;
    pid_t pid_ = -1;
    bool mounted_ = false;
};
