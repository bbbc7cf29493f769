#include "AnalysisCount.h"

#include "RoutineTrail.h"
#include "SizeText.h"

const char *const kBarArrow = "   \xC2\xBB   ";

void CountFolder(TFolderScanner &scanner, const std::string &path, bool useCache, const std::string &filter,
                 TFolderCount &count, const TCountHooks &hooks, TMeasure measure)
{
    scanner.CancelRequested = false;
    count = TFolderCount{};
    count.Measure = measure;
    TFolderWalk walk = scanner.StartFolderWalk(path, useCache, filter, measure);
    // False when the user cancelled while waiting.
    const auto wait = [&](std::size_t what, const auto &ready) {
        while (!ready()) {
            walk.RecordCompleted();
            count.FilesSeen = walk.FilesMatched();
            count.BytesSeen = walk.BytesCounted();
            if (hooks.Waiting)
                hooks.Waiting(what);
            if (scanner.CancelRequested)
                return false;
        }
        return true;
    };

    if (wait(TCountHooks::Listing, [&] { return walk.WaitListed(TFolderScanner::WaitSlice); })) {
        count.Folders = walk.Folders();
        count.Sizes.assign(count.Folders.size(), 0);
        count.Unreadable.assign(count.Folders.size(), {});
        count.Pseudo.assign(count.Folders.size(), 0);
        if (hooks.Listed)
            hooks.Listed();
        // The loose files are counted while the other workers start on the
        // subfolders, so waiting for them first costs the walk nothing.
        if (wait(TCountHooks::LooseFiles, [&] { return walk.WaitLoose(TFolderScanner::WaitSlice); })) {
            count.LooseTotal = walk.LooseTotal();
            count.LooseCount = walk.LooseCount();
            count.LooseUnreadable = walk.LooseUnreadable();
            count.RunningTotal = count.LooseTotal;
        }
        for (std::size_t i = 0; i < count.Folders.size(); ++i) {
            if (scanner.CancelRequested)
                break;
            walk.RecordCompleted();
            if (hooks.BeforeSubfolder)
                hooks.BeforeSubfolder(i);
            // A cancel seen there stops this subfolder too, even when the
            // workers have already counted it.
            if (scanner.CancelRequested || !wait(i, [&] { return walk.WaitFolder(i, TFolderScanner::WaitSlice); }))
                break;
            TWalkAnswer answer = walk.FolderAnswer(i);
            count.Sizes[i] = answer.Total;
            count.Unreadable[i] = std::move(answer.Unreadable);
            count.Pseudo[i] = answer.Pseudo;
            count.RunningTotal += count.Sizes[i];
        }
    }
    count.FilesSeen = walk.FilesMatched();
    count.BytesSeen = walk.BytesCounted();
    count.Cancelled = scanner.CancelRequested;
    walk.Finish();
    count.Errors = walk.Errors(count.ErrorCount);
}

std::int64_t TFolderCount::UnreadableCount() const
{
    std::int64_t n = LooseUnreadable.Count;
    for (const TUnreadable &unreadable : Unreadable)
        n += unreadable.Count;
    return n;
}

std::vector<std::string> CountTitleLines(const std::string &filterName, const TFolderCount &count)
{
    std::vector<std::string> lines{
        "Filter: " + filterName + (count.Measure == TMeasure::DiskUsage ? " (size on disk)" : ""),
        "Total Size: " + ChooseBestSizeScale(static_cast<long double>(count.RunningTotal))};
    if (const std::int64_t unreadable = count.UnreadableCount())
        lines.push_back("Could not read " + std::to_string(unreadable) + (unreadable == 1 ? " folder" : " folders") +
                        ": totals are at least what is shown");
    if (count.Cancelled)
        lines.emplace_back("Cancelled");
    return lines;
}

std::string RelativePath(const std::string &folder, const std::string &subfolder)
{
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    if (subfolder.compare(0, prefix.size(), prefix) == 0)
        return subfolder.substr(prefix.size());
    return subfolder;
}

std::vector<TBarText> MakeBarTexts(const std::string &path, const TFolderCount &count)
{
    std::vector<TBarText> bars;
    if (count.Cancelled)
        return bars;
    bars.reserve(count.Folders.size() + 1);
    for (std::size_t i = 0; i < count.Folders.size(); ++i)
        bars.push_back({ChooseBestSizeScale(static_cast<long double>(count.Sizes[i])) + kBarArrow,
                        RelativePath(path, count.Folders[i]), count.Sizes[i], count.Folders[i]});
    if (count.LooseTotal > 0)
        bars.push_back({ChooseBestSizeScale(static_cast<long double>(count.LooseTotal)) + kBarArrow,
                        std::to_string(count.LooseCount) + " files", count.LooseTotal, "*" + path});
    return bars;
}

int BarSortCompareDescending(double a, double b)
{
    Trail::Set("BarSortCompareDescending");
    if (a > b)
        return -1;
    if (a < b)
        return 1;
    return 0;
}
