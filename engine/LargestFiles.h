#pragma once
#include "Size.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One file of a largest-files list.
struct TLargeFile {
    Size Bytes = 0;
    std::string Path;           // bytes, relative to the folder walked
    std::int64_t Modified = 0;  // seconds since the epoch
    bool operator==(const TLargeFile &) const = default;
};

// The order of the list: larger first; of equal size, the shorter path first
// (mostly the file nearer the top), then by path byte for byte, so that
// files of equal size always come out in the same order.
bool LargerFile(const TLargeFile &a, const TLargeFile &b) noexcept;

// The Limit largest files offered, kept as a heap whose front is the one
// that would go first: memory stays Limit files however many are offered.
// Not thread-safe.
class TLargestFiles {
public:
    explicit TLargestFiles(std::size_t limit = 0) : limit_(limit) {}

    std::size_t Limit() const noexcept { return limit_; }
    bool Full() const noexcept { return limit_ > 0 && heap_.size() >= limit_; }
    // The size a file needs to be offered at all: anything smaller is
    // turned away without a look at its path. Only valid while Full.
    Size Smallest() const noexcept { return heap_.front().Bytes; }

    // Whether a file of this size and path would be kept.
    bool Takes(Size bytes, std::string_view path) const noexcept { return Takes(bytes, path, {}); }
    // The same for the path folder + name, without joining them: a path
    // thousands of folders deep is copied only for a file that is kept.
    bool Takes(Size bytes, std::string_view folder, std::string_view name) const noexcept;
    void Add(TLargeFile file);
    // The same for the path folder + name, written into the room of the
    // file it replaces: a list of deep paths is not reallocated file by file.
    void Add(Size bytes, std::string_view folder, std::string_view name, std::int64_t modified);
    void Merge(const TLargestFiles &other);

    // Largest first.
    std::vector<TLargeFile> Sorted() const;
    std::size_t Count() const noexcept { return heap_.size(); }

private:
    std::size_t limit_;
    std::vector<TLargeFile> heap_;
};
