#pragma once
#include "AnalysisCount.h"
#include "CountBatch.h"
#include "WalkJob.h"

#include <string>
#include <string_view>
#include <vector>

// The folder as an absolute path without "." or ".." parts or a trailing
// "/", so that a count made from another working folder finds it again.
std::string AbsoluteFolder(const std::string &folder);

// The paths of one run's rows: from the run's own spelling of its folder
// (the cache's keys, and what its walk reports) to the absolute form the
// history keeps.
class TRowPaths {
public:
    explicit TRowPaths(const std::string &folder);
    // Absolute; empty when it cannot be made (the working folder is gone).
    const std::string &Folder() const noexcept { return folder_; }
    // The run's spelling of the folder, ending in "/".
    const std::string &Prefix() const noexcept { return prefix_; }
    std::string Absolute(std::string_view path) const;

private:
    std::string folder_, prefix_, absolutePrefix_;
};

// The run's own answers as rows: the totals of its subfolders that were
// collected, complete whether the run was cancelled or not, and the
// folder's own total unless it was. A kernel file system is not counted on
// purpose and gives no row.
std::vector<TCountRow> OwnRows(const TFolderCount &count, const TRowPaths &paths);

// One run's counts for the history: its own answers, and every total the
// cache holds below its subfolders for the filter string and measure (the
// walk records each folder whose count completed). Paths are made absolute.
TCountBatch MakeCountBatch(const TFolderCacheMap &cache, const std::string &folder, const std::string &filter,
                           TMeasure measure, const TFolderCount &count, TCountTime time);
