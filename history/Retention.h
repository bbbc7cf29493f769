#pragma once
#include "CountBatch.h"

#include <string>
#include <vector>

// How long counts are kept: every count of the last EveryCountDays days,
// then the newest of each week up to KeepDays; nothing older.
struct TRetention {
    int EveryCountDays = 30;
    int KeepDays = 365;
};

// A stored count as retention sees it. Counts of one group (the same
// folder, filter string and measure) thin out together; other groups keep
// their own weekly count.
struct TStoredCount {
    TCountTime Time = 0;
    std::string Group;
};

// Which counts to keep at the time now, one flag per count in the given
// order. Weeks are fixed seven-day spans from the epoch, so a count kept as
// its week's one stays kept until it is older than KeepDays. A count from
// the future (the clock was set back) is kept.
std::vector<bool> CountsToKeep(const std::vector<TStoredCount> &counts, TCountTime now,
                               const TRetention &retention = {});
