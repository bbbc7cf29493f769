#pragma once
#include "AnalysisCount.h"
#include "ScanEntry.h"

#include <cstdint>
#include <string>
#include <vector>

// Counts one folder of a scan as it is fed, entry by entry, and gives the
// same answer a walk of that folder gives (see CountFolder): a row per
// subfolder with its total of the matching files, the folder's own files'
// total and count, the folders that could not be read, and subfolders on
// kernel file systems marked as not counted. Under the size on disk a file
// of several hard links counts once in each folder's total and once in the
// run's, and with the filter "*" each folder's own blocks count too: the run
// folder's in the run's total only.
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
        TLinkedFiles Linked;
    };

    void AddUnreadable(TFrame &frame);

    const std::string folder_;
    const std::string filter_;
    const TMeasure measure_;
    const bool matchAll_;
    const bool countFolderBlocks_;
    std::vector<TFrame> frames_;
    Size runBlocks_ = 0; // the run folder's own, for the run's total
    // Size on disk: the multi-link files of the rows and loose files met so
    // far, and what their second meetings added to the rows' sum.
    TLinkedFiles seen_;
    Size countedTwice_ = 0;
    std::string path_; // of the open folder
    TFolderCount count_;
    bool done_ = false;
};
