#include "AnalysisCount.h"

#include "RoutineTrail.h"
#include "SizeText.h"

const char *const kBarArrow = "   \xC2\xBB   ";

void ListSubfolders(TFolderScanner &scanner, const std::string &path, TFolderCount &count)
{
    count.Folders = scanner.GetFolders(path);
}

void CountSizes(TFolderScanner &scanner, const std::string &path, bool useCache, const std::string &filter,
                TFolderCount &count, const std::function<void(std::size_t)> &beforeSubfolder)
{
    count.Sizes.assign(count.Folders.size(), 0);
    scanner.CancelRequested = false;
    count.LooseTotal = scanner.GetTotalFileSize(path, filter, count.LooseCount);
    count.RunningTotal = count.LooseTotal;
    for (std::size_t i = 0; i < count.Folders.size(); ++i) {
        if (scanner.CancelRequested)
            break;
        if (beforeSubfolder)
            beforeSubfolder(i);
        count.Sizes[i] = scanner.GetDirspan(count.Folders[i], useCache, filter);
        count.RunningTotal += count.Sizes[i];
    }
    count.Cancelled = scanner.CancelRequested;
}

std::vector<std::string> CountTitleLines(const std::string &filterName, const TFolderCount &count)
{
    std::vector<std::string> lines{"Filter: " + filterName,
                                   "Total Size: " + ChooseBestSizeScale(static_cast<long double>(count.RunningTotal))};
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
