// How a walk opens its folders: by name inside the open folder above, or
// down from an anchor when that one's descriptor was not kept, and when a
// kept descriptor is closed.
#include "WalkJob.h"

#include "FolderListing.h"
#include "WalkJobPrivate.h"

#include <unistd.h>

using namespace WalkJobPrivate;

std::string_view TWalkNode::NameInAbove() const
{
    if (!Path.empty() && Above) {
        // The key's last name, between the last two "/".
        const std::size_t end = Path.size() - 1;
        const std::size_t start = Path.rfind('/', end - 1) + 1;
        return std::string_view(Path).substr(start, end - start);
    }
    return Name;
}

std::string TWalkJob::ShownPath(const TWalkNode *node) const
{
    if (!node->Path.empty())
        return WithoutDelimiter(node->Path);
    // Past the length kept: made from the names up to a folder that has one.
    std::vector<std::string_view> names;
    const TWalkNode *at = node;
    for (; at && at->Path.empty(); at = at->Above)
        names.push_back(at->NameInAbove());
    std::string path = at ? WithDelimiter(at->Path) : std::string();
    for (std::size_t i = names.size(); i-- > 0;) {
        path.append(names[i]);
        if (i)
            path += '/';
    }
    return path;
}

void TWalkJob::ReleaseFd(TWalkNode *node) noexcept
{
    if (node->FdUsers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const int fd = node->Fd.exchange(-1, std::memory_order_acq_rel);
        if (fd >= 0) {
            ::close(fd);
            shared_.KeptDescriptors->fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

void TWalkJob::ReleaseAbove(TWalkNode *node) noexcept
{
    if (node->Above && !node->Above->Anchor)
        ReleaseFd(node->Above);
}

int TWalkJob::OpenThroughAnchor(TWalkNode *node)
{
    // The folder it is listed in no longer has a descriptor: go down from
    // one that has, name by name, each folder checked to be the one listed.
    std::vector<TWalkNode *> chain;
    TWalkNode *at = node->Above;
    for (; at && !at->Anchor; at = at->Above)
        chain.push_back(at);
    int fd;
    if (at) {
        fd = ::dup(at->Fd.load(std::memory_order_acquire));
    } else {
        // A folder the caller asked about by its path, links and all.
        TWalkNode *top = chain.back();
        chain.pop_back();
        fd = OpenAnyLength(WithoutDelimiter(top->Path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != top->Device || st.st_ino != top->Inode)) {
            ::close(fd);
            errno = ENOENT;
            return -1;
        }
    }
    for (std::size_t i = chain.size(); fd >= 0 && i-- > 0;) {
        const std::string name(chain[i]->NameInAbove());
        const int next = OpenAtRetry(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        ::close(fd);
        fd = next;
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != chain[i]->Device || st.st_ino != chain[i]->Inode)) {
            ::close(fd);
            fd = -1;
            errno = ENOENT; // replaced since it was walked
        } else if (fd < 0) {
            errno = saved;
        }
    }
    if (fd < 0)
        return -1;
    const std::string name(node->NameInAbove());
    const int opened = OpenAtRetry(fd, name.c_str(), kSubfolderFlags);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return opened;
}

int TWalkJob::OpenFolder(TWalkNode *node)
{
    if (!node->Above) // asked about by its path: a link the user chose is followed
        return OpenAnyLength(WithoutDelimiter(node->Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int at = node->Above->Fd.load(std::memory_order_acquire);
    if (at < 0)
        return OpenThroughAnchor(node);
    const std::string_view name = node->NameInAbove();
    if (!node->Path.empty()) {
        // The name is followed by the key's "/": copied out for the call,
        // the key itself is never written (a watcher may read it).
        char copy[NAME_MAX + 1];
        if (name.size() > NAME_MAX) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(copy, name.data(), name.size());
        copy[name.size()] = '\0';
        return OpenAtRetry(at, copy, kSubfolderFlags);
    }
    return OpenAtRetry(at, node->Name.c_str(), kSubfolderFlags);
}
