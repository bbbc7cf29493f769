#pragma once
#include "CountBatch.h"
#include "Size.h"

#include <optional>
#include <string>

// How a folder's total differs from an earlier count of it.
struct TCountChange {
    enum class TKind {
        NoEarlierCount, // nothing to compare with
        New,            // the earlier count did not have the folder
        Unchanged,
        Changed,
    };
    // Which way a total that could not be read in full leaves the change.
    enum class TBound {
        Exact,
        AtLeast, // only now incomplete: the change is at least Delta
        AtMost,  // only the earlier count incomplete
        About,   // both incomplete
    };
    TKind Kind = TKind::NoEarlierCount;
    Size Delta = 0; // now minus then; for a new folder its whole total
    TBound Bound = TBound::Exact;
};

// `earlier` is the folder's row at the earlier count, if it had one;
// `compared` says whether there was an earlier count to look in at all.
TCountChange CompareCount(bool compared, const std::optional<TCountRow> &earlier, Size now,
                          std::int64_t nowUnreadable);

// "+1.21 Gb", "-512.00 Bytes", with "at least ", "at most " or "about " in
// front when a total is incomplete; empty when unchanged or not compared.
// Uses the size text of the bars.
std::string ChangeSizeText(const TCountChange &change);

// The order of Sort by Change: growth first, largest first (a new folder
// grew by its whole total), then shrink, largest first, then the folders
// that did not change or have nothing to compare with. Gives true when a
// comes before b.
bool ChangeComesFirst(const TCountChange &a, const TCountChange &b);

// "3 Dec 2026" in local time, with a day count "12 days ago", "today",
// "yesterday" or "in the future" measured from now.
std::string CountDateText(TCountTime time);
std::string DaysAgoText(TCountTime time, TCountTime now);
// Calendar days in local time from `time` to `now`: last night's count is
// one day ago; negative when `time` is later.
long long CalendarDaysBetween(TCountTime time, TCountTime now);
