#pragma once
#include "FilterLines.h"

#include <optional>

namespace FilterSet {

struct TMergedFilters {
    FilterLines Lines;
    // The other side had changed or removed a filter that this side edited
    // too; this side's edit was taken.
    bool OverrodeTheirs = false;
};

// Joins two edits of one filter list, by filter name (letter case ignored):
// `mine` and `theirs` both started from `base`. The filters that `mine`
// added, changed or removed are taken from `mine`; every other filter is
// taken as `theirs` has it, in the order of `theirs`. A filter that `mine`
// added stands after the filter it follows in `mine`.
//
// Nothing when a name is not unique in one of the three lists (several lines
// without a name, or names that differ in case only): filters cannot be told
// apart by name then.
std::optional<TMergedFilters> MergeFilterEdits(const FilterLines &base, const FilterLines &mine,
                                               const FilterLines &theirs);

} // namespace FilterSet
