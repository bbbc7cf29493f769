/*
 * Mounts on construction and detaches on destruction, with an empty error_ as the mark of success.
 */
#include "TestMount.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

TestMount::TestMount(const std::string &source, const std::string &target, const char *type, unsigned long flags)
    : target_(target)
{
    if (::mount(source.c_str(), target.c_str(), type, flags, nullptr) != 0)
        error_ = std::strerror(errno);
}

TestMount::~TestMount()
{
    // After a failed mount, umount2 could detach an earlier mount at target_.
    if (error_.empty())
        ::umount2(target_.c_str(), MNT_DETACH);
}
