// What a run adds from the count history: the change of each bar since an
// earlier count in its hint and, with Show Changes, after its label; with
// Sort by Change, the bars in the order of their change.
#include "MainWindow.h"

#include "AnalysisCount.h"
#include "Bar.h"
#include "BarGraph.h"
#include "BarHint.h"
#include "CountDates.h"
#include "DisplayText.h"
#include "RoutineTrail.h"
#include "RunHints.h"
#include "WindowHistory.h"

#include <QLabel>

void TfrmDirspan::ShowRunChanges(const std::string &path, const std::string &filter, const TFolderCount &count,
                                 TRunHints &hints, TCountTime runTime)
{
    Trail::Set("ShowRunChanges");
    lblHistoryMessage->hide(); // said once, and seen until the next run
    // Counts that stay on one file system are kept apart from those that cross.
    const std::string kept = Engine.CacheFilter(filter);
    if (count.Cancelled) {
        // What it collected is complete all the same.
        CountHistory->Record(Engine, path, kept, Measure, count, runTime);
        return;
    }
    // Compared before this run's own count is kept.
    TCountComparison comparison =
        CountHistory->Compare(path, kept, Measure, count, hints.Bars, runTime, ChosenEarlierCount(path, filter));
    CountHistory->Record(Engine, path, kept, Measure, count, runTime);

    const bool showChanges = CountHistory->ShowChanges() || CountHistory->SortByChange();
    if (showChanges)
        BarGraph1->Title().append(comparison.Found
                                      ? tr("Compared with the count of %1").arg(CountDateDisplay(comparison.Time))
                                      : tr("No earlier count to compare with"));
    if (!comparison.Found)
        return;
    auto changeOf = [&](const TBar *bar) {
        const auto found = comparison.ByBar.find(bar->StringData());
        return found == comparison.ByBar.end() ? TCountChange{} : found->second;
    };
    if (showChanges)
        for (TBar *bar : BarGraph1->Bars()) {
            const TCountChange change = changeOf(bar);
            bar->SetLabelSuffix(ChangeLabelText(change), ChangeColour(change));
        }
    if (CountHistory->SortByChange())
        BarGraph1->Bars().Sort([&](const TBar *a, const TBar *b) {
            const TCountChange ca = changeOf(a), cb = changeOf(b);
            if (ChangeComesFirst(ca, cb))
                return -1;
            if (ChangeComesFirst(cb, ca))
                return 1;
            return BarSortCompareDescending(a->Value(), b->Value());
        });
    // The hints tell each bar's change when they are asked for. After a
    // Refresh the last count is the one they already compare with; a date
    // chosen with Compare With… is another.
    hints.ComparedAt = CountHistory->Now();
    hints.SameAsRefresh = hints.LastCount && !ChosenEarlierCount(path, filter);
    hints.Comparison = std::move(comparison);
}
