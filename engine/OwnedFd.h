#pragma once
#include <unistd.h>

// A descriptor closed when it goes out of scope; -1 holds none.
struct TOwnedFd {
    int Fd = -1;
    explicit TOwnedFd(int fd = -1) : Fd(fd) {}
    ~TOwnedFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TOwnedFd(const TOwnedFd &) = delete;
    TOwnedFd &operator=(const TOwnedFd &) = delete;
    explicit operator bool() const { return Fd >= 0; }
};
