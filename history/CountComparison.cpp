/*
 * Matches a finished run's bars with the newest earlier count of the same folder, filter and
 * measure. The history is asked by absolute path while the bars use paths as the run gave them, so
 * each subfolder's path is translated for the lookup and its result stored under the bar's own
 * text. Without an earlier count the result stays empty, with Found false.
 */
#include "CountComparison.h"

#include "CountRows.h"
#include "HistoryDatabase.h"

#include <algorithm>

TCountComparison CompareWithEarlierCount(THistoryDatabase &history, const std::string &folder,
                                         const std::string &filter, TMeasure measure, const TFolderCount &count,
                                         const std::vector<TBarText> &bars, TCountTime before)
{
    TCountComparison comparison;
    const std::string absolute = AbsoluteFolder(folder);
    const std::optional<TCountTime> earlier = history.LastCountBefore(absolute, filter, measure, before);
    if (!earlier)
        return comparison;
    comparison.Found = true;
    comparison.Time = *earlier;
    const std::map<std::string, TCountRow> then = history.SubfolderTotals(absolute, filter, measure, *earlier);
    const std::optional<TCountRow> folderThen = history.FolderTotal(absolute, filter, measure, *earlier);

    std::string prefix = folder;
    // The root already ends in "/", and a second one would make the prefix too long to cut off.
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    const std::string absolutePrefix = absolute == "/" ? absolute : absolute + "/";
    for (const TFolderRow &subfolder : count.Rows) {
        if (subfolder.Kind != TRowKind::Subfolder)
            continue;
        // For folder "pics" at "/home/pics", "pics/a" becomes "/home/pics/a". The min keeps substr
        // from throwing when a path is shorter than the prefix.
        const std::string key = absolutePrefix + subfolder.Path.substr(std::min(prefix.size(), subfolder.Path.size()));
        const auto found = then.find(key);
        // A subfolder missing from the earlier count is passed as nullopt and comes out as New.
        comparison.ByBar[subfolder.Path] =
            CompareCount(true, found == then.end() ? std::nullopt : std::optional(found->second), subfolder.Total,
                         subfolder.Unreadable.Count);
    }
    for (const TBarText &bar : bars) {
        if (bar.Kind != TRowKind::LooseFiles || !folderThen)
            continue;
        // The earlier count's own files: its total beyond its subfolders.
        TCountRow loose{absolute, folderThen->Total, folderThen->Unreadable};
        std::int64_t belowUnreadable = 0;
        for (const auto &[path, row] : then) {
            // With 100 in total and subfolders of 60 and 30, the folder's own files held 10.
            loose.Total -= row.Total;
            belowUnreadable += row.Unreadable;
        }
        // Only zero or not matters to CompareCount. With 3 unreadable in total and 2 inside the
        // subfolders, one is left over, so the folder's own part was incomplete.
        loose.Unreadable = folderThen->Unreadable > belowUnreadable ? 1 : 0;
        comparison.ByBar[bar.StringData] = CompareCount(true, loose, count.Loose.Total, count.Loose.Unreadable.Count);
    }
    return comparison;
}
