#pragma once
#include "Size.h"
#include "WalkSink.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A regular file the walk saw, as the duplicate search needs it: where it
// is, and what it was then, so that a copy that changes before it is read
// (or acted on) is known for one.
struct TContentFile {
    std::string Path; // relative to the folder searched
    Size Bytes = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::int64_t ModifiedNs = 0;
    nlink_t Links = 1;
};

// The files a walk tells as counting toward its totals (matching the
// filter), gathered for a duplicate search: a sink on the walk, filled by
// all its workers at once. Only regular files of at least one byte: an
// empty file has no content to waste, and anything else is not read.
class TDuplicateCandidates : public TWalkSink {
public:
    // folder: the folder walked; the files' paths are kept relative to it.
    explicit TDuplicateCandidates(std::string folder);
    TDuplicateCandidates(const TDuplicateCandidates &) = delete;
    TDuplicateCandidates &operator=(const TDuplicateCandidates &) = delete;

    bool WantsFiles() const override { return true; }
    void FilesOf(std::string_view path) override;
    void File(std::string_view name, const struct stat &st) override;
    void FilesDone() noexcept override;
    // Its files are not told: the candidates lack them.
    void FolderFromCache(std::string_view path) noexcept override;

    // What was gathered, once the walk is over (the sink is then empty).
    std::vector<TContentFile> Take();
    // False when a folder was answered by the cache, or a folder's files
    // could not all be kept (out of memory).
    bool Complete() const;

private:
    std::string_view Relative(std::string_view path) const noexcept;

    const std::string base_; // ends in "/"
    mutable std::mutex mutex_;
    std::vector<TContentFile> files_;
    bool complete_ = true;
};
