#pragma once
#include "AnalysisCount.h"
#include "ScanEntry.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Counts one folder of a scan as it is fed, entry by entry, and gives the
// same answer a walk of that folder gives (see CountFolder): each
// subfolder's total of the matching files, the folder's own files' total
// and count, the folders that could not be read, and subfolders on kernel
// file systems marked as not counted. Under the size on disk a file of
// several hard links counts once in each folder's total, and with the
// filter "*" each folder's own blocks count too, except the run folder's.
// A scan file says only that a folder had a read error, not which: it is
// counted as a permission error, the common case.
//
// The first folder fed is the run folder; its path for the bars is the one
// given here, not its name in the scan.
class TScanCounter : public TScanSink {
public:
    TScanCounter(std::string folder, std::string filter, TMeasure measure);

    void BeginFolder(const TScanEntry &folder) override;
    void File(const TScanEntry &file) override;
    void EndFolder() override;

    // Complete once the run folder has ended.
    bool Done() const noexcept { return done_; }
    TFolderCount &Count() noexcept { return count_; }

private:
    struct TInodeKey {
        std::uint64_t Device, Inode;
        bool operator==(const TInodeKey &) const = default;
    };
    struct TInodeKeyHash {
        std::size_t operator()(const TInodeKey &k) const noexcept
        {
            return std::hash<std::uint64_t>()(k.Inode * 31u + k.Device);
        }
    };
    struct TFrame {
        Size Total = 0;
        Size OwnBlocks = 0;
        std::size_t PathLength = 0; // of path_ before this folder's name
        bool Skipped = false;       // on a kernel file system, or below one
        int Error = 0;              // the folder's read error, or a file's
        bool ReadError = false;
        bool FileFailure = false;   // a file whose attributes were not read
        bool HadEntries = false;
        TUnreadable Unreadable;
        std::unordered_map<TInodeKey, Size, TInodeKeyHash> Linked;
    };

    void AddUnreadable(TFrame &frame);

    const std::string folder_;
    const std::string filter_;
    const TMeasure measure_;
    const bool matchAll_;
    const bool countFolderBlocks_;
    std::vector<TFrame> frames_;
    std::string path_; // of the open folder
    TFolderCount count_;
    bool done_ = false;
};
