#pragma once
#include "AnalysisCount.h"
#include "CountBatch.h"
#include "WalkJob.h"

#include <string>

// The folder as an absolute path without "." or ".." parts or a trailing
// "/", so that a count made from another working folder finds it again.
std::string AbsoluteFolder(const std::string &folder);

// One run's counts for the history: the totals of its subfolders that were
// collected, the folder's own total unless the run was cancelled, and every
// total the cache holds below them for the filter string and measure (the
// walk records each folder whose count completed). Paths are made absolute.
TCountBatch MakeCountBatch(const TFolderCacheMap &cache, const std::string &folder, const std::string &filter,
                           TMeasure measure, const TFolderCount &count, TCountTime time);
