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
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    const std::string absolutePrefix = absolute == "/" ? absolute : absolute + "/";
    for (std::size_t i = 0; i < count.Folders.size() && i < count.Sizes.size(); ++i) {
        const std::string &path = count.Folders[i];
        const std::string key = absolutePrefix + path.substr(std::min(prefix.size(), path.size()));
        const auto found = then.find(key);
        const std::int64_t unreadable = i < count.Unreadable.size() ? count.Unreadable[i].Count : 0;
        comparison.ByBar[path] = CompareCount(true, found == then.end() ? std::nullopt : std::optional(found->second),
                                              count.Sizes[i], unreadable);
    }
    for (const TBarText &bar : bars) {
        if (!bar.StringData.starts_with("*") || !folderThen)
            continue;
        // The earlier count's own files: its total beyond its subfolders.
        TCountRow loose{absolute, folderThen->Total, folderThen->Unreadable};
        std::int64_t belowUnreadable = 0;
        for (const auto &[path, row] : then) {
            loose.Total -= row.Total;
            belowUnreadable += row.Unreadable;
        }
        loose.Unreadable = folderThen->Unreadable > belowUnreadable ? 1 : 0;
        comparison.ByBar[bar.StringData] = CompareCount(true, loose, count.LooseTotal, count.LooseUnreadable.Count);
    }
    return comparison;
}
