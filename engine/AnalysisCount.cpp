#include "AnalysisCount.h"

#include "OnExit.h"
#include "RoutineTrail.h"
#include "SizeText.h"

#include <chrono>

const char *const kBarArrow = "   \xC2\xBB   ";
const char *const kCancelledLine = "Cancelled";
const char *const kNotRespondingMark = "not responding: not counted";

namespace {

// After a cancel the run still waits for the listing and the loose files,
// as long as the workers make headway on them: only a file system that
// stops answering makes it give up.
constexpr std::chrono::seconds kNoHeadwayLimit{1};
// After a cancel, a folder that has given no answer for this long is given
// up, so that the rows around it still show; and the run waits at most
// kCancelLimit for the workers to hand in what they were in.
constexpr std::chrono::seconds kCancelGrace{1};
constexpr std::chrono::seconds kCancelLimit{5};

// The total of the rows collected; under the size on disk a file of several
// links met in two of them counts once.
Size RunTotal(const TFolderCount &count, const TFolderWalk &walk, const std::vector<TSharedLinkedFiles> &linked)
{
    Size total = count.Loose.Total;
    for (const TFolderRow &row : count.Rows)
        if (row.Counted)
            total += row.Total;
    if (count.Measure != TMeasure::DiskUsage)
        return total;
    TLinkedFiles seen;
    if (const TSharedLinkedFiles loose = walk.LooseLinked())
        seen = *loose;
    for (std::size_t i = 0; i < linked.size(); ++i) {
        if (!linked[i] || !count.Rows[i].Counted)
            continue;
        for (const auto &[inode, size] : *linked[i])
            if (!seen.try_emplace(inode, size).second)
                total -= size;
    }
    return total + walk.OwnBlocks();
}

} // namespace

void CountFolder(TFolderScanner &scanner, const std::string &path, bool useCache, const std::string &filter,
                 TFolderCount &count, const TCountHooks &hooks, TMeasure measure)
{
    scanner.CancelRequested = false;
    count = TFolderCount{};
    count.Path = path;
    count.Measure = measure;
    count.OneFileSystem = scanner.OneFileSystem;
    count.Loose.Kind = TRowKind::LooseFiles;
    count.Loose.Path = path;
    const std::uint64_t listedBefore = scanner.FoldersListed();
    const TOnExit listed{[&] { count.FoldersListed = scanner.FoldersListed() - listedBefore; }};
    TFolderWalk walk = scanner.StartFolderWalk(path, useCache, filter, measure);
    // After a cancel the user waits: a folder that stays silent is given up
    // sooner.
    const auto stallLimit = [&]() -> std::chrono::steady_clock::duration {
        const std::chrono::steady_clock::duration limit = scanner.StallTimeout;
        if (!scanner.CancelRequested)
            return limit;
        return limit.count() > 0 ? std::min(limit, std::chrono::steady_clock::duration(kCancelGrace)) : kCancelGrace;
    };
    const auto report = [&](std::size_t what) {
        walk.RecordCompleted();
        walk.GiveUpStalled(stallLimit());
        count.FilesSeen = walk.FilesMatched();
        count.BytesSeen = walk.BytesCounted();
        if (hooks.Waiting)
            hooks.Waiting(what);
    };
    // False when the user cancelled while waiting.
    const auto wait = [&](std::size_t what, const auto &ready) {
        while (!ready()) {
            report(what);
            if (scanner.CancelRequested)
                return false;
        }
        return true;
    };
    // The listing and the loose files are waited for even after a cancel,
    // while the workers still get on with them.
    const auto waitAfterCancel = [&](std::size_t what, const auto &ready) {
        std::int64_t progress = walk.Progress();
        auto movedAt = std::chrono::steady_clock::now();
        while (!ready()) {
            report(what);
            if (walk.Progress() != progress) {
                progress = walk.Progress();
                movedAt = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - movedAt > kNoHeadwayLimit) {
                return false;
            }
        }
        return true;
    };
    const auto waitStage = [&](std::size_t what, const auto &ready) {
        return wait(what, ready) || waitAfterCancel(what, ready);
    };

    std::vector<TSharedLinkedFiles> linked;
    const auto collect = [&](std::size_t i) {
        TWalkAnswer answer = walk.FolderAnswer(i);
        if (!answer.Complete)
            return;
        TFolderRow &row = count.Rows[i];
        row.Kind = answer.Pseudo            ? TRowKind::PseudoFileSystem
                   : answer.OtherFileSystem ? TRowKind::OtherFileSystem
                   : answer.NotResponding   ? TRowKind::NotResponding
                                            : TRowKind::Subfolder;
        row.Total = answer.Total;
        row.Unreadable = std::move(answer.Unreadable);
        row.Counted = true;
        linked[i] = std::move(answer.Linked);
    };

    if (waitStage(TCountHooks::Listing, [&] { return walk.WaitListed(TFolderScanner::WaitSlice); })) {
        const std::vector<std::string> &folders = walk.Folders();
        count.Rows.resize(folders.size());
        linked.resize(folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i)
            count.Rows[i].Path = folders[i];
        if (hooks.Listed)
            hooks.Listed();
        // The loose files are counted while the other workers start on the
        // subfolders, so waiting for them first costs the walk nothing.
        if (waitStage(TCountHooks::LooseFiles, [&] { return walk.WaitLoose(TFolderScanner::WaitSlice); })) {
            count.Loose.Total = walk.LooseTotal();
            count.Loose.Files = walk.LooseCount();
            count.Loose.Unreadable = walk.LooseUnreadable();
            count.Loose.Counted = true;
        }
        std::size_t next = 0;
        for (; next < count.Rows.size(); ++next) {
            if (scanner.CancelRequested)
                break;
            walk.RecordCompleted();
            if (hooks.BeforeSubfolder)
                hooks.BeforeSubfolder(next);
            if (scanner.CancelRequested ||
                !wait(next, [&] { return walk.WaitFolder(next, TFolderScanner::WaitSlice); }))
                break;
            collect(next);
        }
        // After a cancel: every subfolder the workers had finished, or the
        // cache answered, still counts; the others are left out. The workers
        // open nothing more, so those under way end at once, but for a
        // folder that does not answer: that one is given up and marked, and
        // the rest of its subfolder still counts.
        const auto giveUp = std::chrono::steady_clock::now() + kCancelLimit;
        walk.Stop();
        for (std::size_t i = next; i < count.Rows.size(); ++i)
            while (!walk.WaitFolder(i, TFolderScanner::WaitSlice) && std::chrono::steady_clock::now() < giveUp)
                report(i);
        for (; next < count.Rows.size(); ++next)
            if (walk.FolderReady(next))
                collect(next);
    }
    count.FilesSeen = walk.FilesMatched();
    count.BytesSeen = walk.BytesCounted();
    count.Cancelled = scanner.CancelRequested;
    count.RunningTotal = RunTotal(count, walk, linked);
    walk.Finish();
    count.Errors = walk.Errors(count.ErrorCount);
    count.Changed = walk.Changed();
    count.Files = walk.Files();
    if (count.Cancelled)
        count.Files.Complete = false;
}

std::int64_t TFolderCount::UnreadableCount() const
{
    std::int64_t n = Loose.Unreadable.Count;
    for (const TFolderRow &row : Rows)
        n += row.Unreadable.Count;
    return n;
}

std::int64_t TFolderCount::NotRespondingCount() const
{
    std::int64_t n = Loose.Unreadable.NotResponding;
    for (const TFolderRow &row : Rows)
        n += row.Unreadable.NotResponding;
    return n;
}

TCountTitle MakeCountTitle(const std::string &filterName, const TFolderCount &count)
{
    TCountTitle title;
    const bool disk = count.Measure == TMeasure::DiskUsage;
    title.Filter = "Filter: " + filterName +
                   (disk && count.OneFileSystem ? " (size on disk, one file system)"
                    : disk                      ? " (size on disk)"
                    : count.OneFileSystem       ? " (one file system)"
                                                : "");
    title.Total = "Total Size: " + ChooseBestSizeScale(static_cast<long double>(count.RunningTotal));
    const std::int64_t notResponding = count.NotRespondingCount();
    if (const std::int64_t unreadable = count.UnreadableCount() - notResponding)
        title.Unreadable = "Could not read " + std::to_string(unreadable) + (unreadable == 1 ? " folder" : " folders") +
                           ": totals are at least what is shown";
    if (notResponding)
        title.NotResponding = std::to_string(notResponding) + (notResponding == 1 ? " folder" : " folders") + " " +
                              kNotRespondingMark;
    title.Cancelled = count.Cancelled;
    return title;
}

std::vector<std::string> CountTitleLines(const std::string &filterName, const TFolderCount &count)
{
    const TCountTitle title = MakeCountTitle(filterName, count);
    std::vector<std::string> lines{title.Filter, title.Total};
    if (!title.Unreadable.empty())
        lines.push_back(title.Unreadable);
    if (!title.NotResponding.empty())
        lines.push_back(title.NotResponding);
    if (title.Cancelled)
        lines.emplace_back(kCancelledLine);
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
    bars.reserve(count.Rows.size() + 1);
    for (const TFolderRow &row : count.Rows)
        if (row.Counted || !count.Cancelled)
            bars.push_back({ChooseBestSizeScale(static_cast<long double>(row.Total)) + kBarArrow,
                        RelativePath(path, row.Path), row.Total, row.Path, row.Kind, row.Unreadable});
    if (count.Loose.Total > 0 && (count.Loose.Counted || !count.Cancelled))
        bars.push_back({ChooseBestSizeScale(static_cast<long double>(count.Loose.Total)) + kBarArrow,
                        std::to_string(count.Loose.Files) + " files", count.Loose.Total, "*" + path,
                        TRowKind::LooseFiles, count.Loose.Unreadable});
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
