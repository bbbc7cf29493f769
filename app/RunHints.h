#pragma once
#include "AnalysisCount.h"
#include "CountComparison.h"
#include "Size.h"

#include <QString>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TBar;

// What a run's bars' hints are written from, kept with the bars so that a
// hint is written only when someone points at its bar: a folder of 200,000
// subfolders would otherwise spend a good part of a second on texts nobody
// reads. A bar's Key is the index of its record in Bars.
struct TRunHints {
    std::vector<TBarText> Bars;
    Size Total = 0;
    // The sizes of the count before a Refresh, by StringData.
    std::optional<std::map<std::string, Size>> LastCount;
    // The comparison with an earlier count in the history, once made.
    std::optional<TCountComparison> Comparison;
    TCountTime ComparedAt = 0;
    // The bars whose change Refresh already tells leave out the history's
    // line saying the same.
    bool SameAsRefresh = false;
    // Whether each bar's label ends with its change since the compared count.
    bool ChangeLabels = false;

    // A folder that gave no answer in time has a mark of its own; one that
    // misses folders it could not read (or that did not answer) is only a
    // lower bound.
    bool NotResponding(std::size_t i) const { return Bars[i].Kind == TRowKind::NotResponding; }
    bool Incomplete(std::size_t i) const { return Bars[i].Unreadable.Count > 0 && !NotResponding(i); }
    // Whether the record has a bar: with empty folders hidden, only a total
    // known to be nothing has none (one that missed folders may be more).
    bool Shown(std::size_t i, bool hideEmpty) const
    {
        return !hideEmpty || Bars[i].Value != 0 || Incomplete(i) || NotResponding(i);
    }
    // The sizes of the records that have bars, by StringData: what a Refresh
    // compares with.
    std::map<std::string, Size> ShownSizes(bool hideEmpty) const;

    // Record `i`'s change since the compared count; none without one.
    TCountChange ChangeOf(std::size_t i) const;

    // The whole hint of `bar`: its size, share and change since the last
    // count; what is odd about its name or its folder; and its change since
    // the compared count.
    QString Of(const TBar &bar) const;
};

// The mark of a folder whose file system gave no answer in time.
QString NotRespondingMark();
