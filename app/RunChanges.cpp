// What a run adds from the count history: the change of each bar since an
// earlier count in its hint and, with Show Changes, after its label; with
// Sort by Change, the bars in the order of their change.
#include "MainWindow.h"

#include "AnalysisCount.h"
#include "BarGraph.h"
#include "BarHint.h"
#include "CountDates.h"
#include "DisplayText.h"
#include "RoutineTrail.h"
#include "RunHints.h"
#include "WindowHistory.h"

#include <QLabel>

#include <algorithm>
#include <utility>
#include <cstdint>
#include <vector>

void TfrmDirspan::ShowRunChanges(const std::string &path, const std::string &filter, TFolderCount &&count,
                                 TRunHints &hints, TCountTime runTime, std::vector<std::uint32_t> &order)
{
    Trail::Set("ShowRunChanges");
    lblHistoryMessage->hide(); // said once, and seen until the next run
    // Counts that stay on one file system are kept apart from those that cross.
    const std::string kept = Engine.CacheFilter(filter);
    // The files are the Files page's: the history keeps folders' totals.
    count.Files = {};
    if (count.Cancelled) {
        // What it collected is complete all the same.
        CountHistory->Record(Engine, path, kept, Measure, std::move(count), runTime);
        return;
    }
    // Compared before this run's own count is kept.
    TCountComparison comparison =
        CountHistory->Compare(path, kept, Measure, count, hints.Bars, runTime, ChosenEarlierCount(path, filter));
    CountHistory->Record(Engine, path, kept, Measure, std::move(count), runTime);

    const bool showChanges = CountHistory->ShowChanges() || CountHistory->SortByChange();
    if (showChanges)
        BarGraph1->Title().append(comparison.Found
                                      ? tr("Compared with the count of %1").arg(CountDateDisplay(comparison.Time))
                                      : tr("No earlier count to compare with"));
    if (!comparison.Found)
        return;
    // The hints tell each bar's change when they are asked for, and with
    // Show Changes each label ends with it as its bar is added. After a
    // Refresh the last count is the one they already compare with; a date
    // chosen with Compare With… is another.
    hints.ComparedAt = CountHistory->Now();
    hints.SameAsRefresh = hints.LastCount && !ChosenEarlierCount(path, filter);
    hints.Comparison = std::move(comparison);
    hints.ChangeLabels = showChanges;
    // The bars are added in this order: sorted before the first is.
    if (CountHistory->SortByChange()) {
        const std::vector<TBarText> &bars = hints.Bars;
        std::ranges::stable_sort(order, [&](std::uint32_t a, std::uint32_t b) {
            const TCountChange ca = hints.ChangeOf(a), cb = hints.ChangeOf(b);
            if (ChangeComesFirst(ca, cb))
                return true;
            if (ChangeComesFirst(cb, ca))
                return false;
            return BarSortCompareDescending(static_cast<double>(bars[a].Value), static_cast<double>(bars[b].Value)) < 0;
        });
    }
}
