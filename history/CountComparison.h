#pragma once
#include "AnalysisCount.h"
#include "CountBatch.h"
#include "CountChange.h"

#include <map>
#include <string>
#include <vector>

class THistoryDatabase;

// A run's bars compared with an earlier count of the same folder.
struct TCountComparison {
    bool Found = false;  // there was an earlier count to compare with
    TCountTime Time = 0; // when it was made
    std::map<std::string, TCountChange> ByBar; // by the bar's StringData
};

// Looks for the newest count of the folder under the filter string and
// measure made before `before`, and compares every bar with it. The
// folder's own files are compared with what the earlier count's total held
// beyond its subfolders.
TCountComparison CompareWithEarlierCount(THistoryDatabase &history, const std::string &folder,
                                         const std::string &filter, TMeasure measure, const TFolderCount &count,
                                         const std::vector<TBarText> &bars, TCountTime before);
