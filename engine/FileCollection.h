#pragma once
#include "Dirspan.h"
#include "FileTypes.h"
#include "LargestFiles.h"
#include "Size.h"
#include "WalkSink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// What a walk collects about single files besides its totals.
struct TFileCollectionRequest {
    std::size_t Largest = 0; // how many of the largest files to keep; 0 for none
    bool Types = false;      // the table of file types
    bool Any() const noexcept { return Largest > 0 || Types; }
};

// What one walk collected, for the folder it walked.
struct TFileSummary {
    bool Collected = false; // the walk was asked to collect
    // False when some folders were answered by the cache (their files were
    // not seen) or the walk was stopped: the lists cover only part.
    bool Complete = true;
    std::int64_t Files = 0; // matching files seen
    Size Bytes = 0;         // their bytes under the walk's measure
    std::vector<TLargeFile> Largest; // largest first (LargerFile)
    std::vector<TFileType> Types;    // most bytes first
};

// What one worker has gathered of the folder under way for one collection.
struct TFileGathering;

// The largest files and the file types of one walk: a sink on it, filled by
// all its workers at once. Each worker gathers a folder's types on its own
// and hands them in once per folder; a file is offered for the largest list
// only when it is at least as large as the smallest one kept, which a
// relaxed atomic tells without a lock, so that most files cost a compare.
class TFileCollection : public TWalkSink {
public:
    // folder: the folder walked; the files' paths are relative to it.
    TFileCollection(TFileCollectionRequest request, TMeasure measure, const std::string &folder);
    TFileCollection(const TFileCollection &) = delete;
    TFileCollection &operator=(const TFileCollection &) = delete;

    bool WantsFiles() const override { return true; }
    void FilesOf(std::string_view path) override;
    void File(std::string_view name, const struct stat &st) override;
    void FilesDone() noexcept override;
    // Its files are not seen: the lists cover only part.
    void FolderFromCache(std::string_view path) noexcept override
    {
        (void)path;
        MarkIncomplete();
    }

    // A folder's path (ending in "/", or the walked folder as given) made
    // relative to the walked folder.
    std::string_view Relative(std::string_view path) const noexcept;
    void MarkIncomplete() noexcept { complete_.store(false, std::memory_order_relaxed); }

    TFileSummary Summary() const;

private:
    // This worker's gathering of the folder under way for this collection;
    // null when none was begun.
    TFileGathering *Gathered() const noexcept;
    void HandIn(TFileGathering &gathered) noexcept;
    bool FirstLink(const struct stat &st);
    void Offer(std::string_view folder, std::string_view name, Size bytes, std::int64_t modified);

    const TFileCollectionRequest request_;
    const TMeasure measure_;
    const std::string base_; // the walked folder, ending in "/"
    // Files smaller than this are not offered for the largest list.
    std::atomic<Size> least_;
    std::atomic<bool> complete_{true};
    mutable std::mutex mutex_;
    TLargestFiles largest_;
    TFileTypes types_;
    std::unordered_set<TInode, TInodeHash> linked_; // size on disk: each file of several links once
    std::int64_t files_ = 0;
    Size bytes_ = 0;
};
