// What the files of TWalkJob share and nothing else includes: the walk's
// limits, how names and keys are written, and how a failure is classed.
#pragma once
#include "ReadFailure.h"
#include "Size.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>

namespace WalkJobPrivate {

// A huge folder's progress shows while its files are still being counted.
constexpr std::int64_t kProgressEvery = 4096;
// Folders whose path is longer are not kept by path: see TWalkNode::Path.
constexpr std::size_t kMaxKeptPath = PATH_MAX;
constexpr std::size_t kMaxChanged = 1000;

// A file's mark in a listing for a sink that takes entries: whether it
// matches the filter, and so counts, or is only seen.
constexpr char kCounts = '+';
constexpr char kSeen = '-';

constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

inline bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The folder's path as given and as the cache's key, which ends in "/".
inline std::string WithDelimiter(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

inline std::string WithoutDelimiter(const std::string &key)
{
    return key.size() > 1 && key.back() == '/' ? key.substr(0, key.size() - 1) : key;
}

template <class F> void ForEachName(const std::string &names, F f)
{
    for (const char *p = names.data(), *end = p + names.size(); p < end; p += std::strlen(p) + 1)
        f(p);
}


inline Size Allocated(const struct stat &st)
{
    return static_cast<Size>(st.st_blocks) * 512;
}

// The reason a failure on a worker is marked with.
inline int FaultError() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    } catch (...) {
        return EIO;
    }
}

} // namespace WalkJobPrivate
