#pragma once
#include "AnalysisCount.h"
#include "ScanTree.h"

#include <string>

// Counts a folder of a loaded scan (see TScanTree::FindFolder) as a walk of
// that folder on the scanned disk would: path names the folder in the bars.
void CountScanFolder(const TScanTree &tree, std::uint32_t folder, const std::string &path, const std::string &filter,
                     TMeasure measure, TFolderCount &count);
