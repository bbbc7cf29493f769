#pragma once
#include "DuplicateCandidates.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// A 128-bit hash of a file's bytes (XXH3): equal for equal contents, and
// for different ones equal only by a chance no search will meet.
struct TContentHash {
    std::uint64_t Low = 0, High = 0;
    friend bool operator==(const TContentHash &, const TContentHash &) = default;
    friend auto operator<=>(const TContentHash &, const TContentHash &) = default;
};

// How reading a file for its hash ended.
enum class TContentReadEnd : std::uint8_t {
    Read,
    Unreadable, // could not be opened or read: Error says why
    Changed,    // not the file the walk saw (another file, another size or time), or it changed while read
    Cancelled,
};

struct TContentReadResult {
    TContentReadEnd End = TContentReadEnd::Read;
    int Error = 0;
    TContentHash Hash;
};

// Opens a file below a folder that is held open (root: its descriptor)
// without following a link at any step and without leaving the folder,
// and only when it is a regular file: -1 with errno set otherwise
// (ELOOP for a link, EXDEV for a way out, EINVAL for a special file).
int OpenRegularBeneath(int root, std::string_view relative);

// Opens a folder below root (O_PATH) the same way; "" is root itself.
int OpenFolderBeneath(int root, std::string_view relative);

// Hashes the first `limit` bytes of file (all of it when limit is 0 or
// larger), read through buffer in large sequential reads; `read` counts the
// bytes as they come, for a progress bar. The file must still be the one
// the walk saw, before and after the read.
TContentReadResult HashContent(int root, const TContentFile &file, std::uint64_t limit, std::span<std::byte> buffer,
                               std::atomic<std::uint64_t> &read, const std::atomic<bool> &cancel);

// Whether two open files hold the same bytes, compared in full, byte for
// byte (never by hash), through the two buffers.
bool SameBytes(int a, int b, std::span<std::byte> bufferA, std::span<std::byte> bufferB);
