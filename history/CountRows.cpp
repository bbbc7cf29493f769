/*
 * Turns one run's results into history rows keyed by absolute path. TRowPaths swaps the run's own
 * spelling of its folder for the absolute one, and MakeCountBatch joins the run's own rows with
 * the cached totals below that folder. A set of the paths already given goes from the first step
 * to the second, so a fresh total wins over a cached one.
 */
#include "CountRows.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <unistd.h>

std::string AbsoluteFolder(const std::string &folder)
{
    std::string path = folder;
    if (path.empty() || path[0] != '/') {
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        if (error)
            return {};
        path = here.native() + "/" + path;
    }
    // Works on the text alone: "/a/./b/../c/" becomes "/a/c", and symbolic links are not resolved.
    std::string normal = std::filesystem::path(path).lexically_normal().native();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

TRowPaths::TRowPaths(const std::string &folder) : folder_(AbsoluteFolder(folder)), prefix_(folder)
{
    if (prefix_.empty() || prefix_.back() != '/')
        prefix_ += '/';
    absolutePrefix_ = folder_ == "/" ? folder_ : folder_ + "/";
}

std::string TRowPaths::Absolute(std::string_view path) const
{
    // Cuts by length without checking that path starts with the prefix, so callers must pass paths
    // in the run's spelling. With folder "src" in "/work", "src/a/" leaves "a/" and ends as
    // "/work/src/a". The min keeps substr from throwing on a path shorter than the prefix.
    std::string_view below = path.substr(std::min(prefix_.size(), path.size()));
    while (!below.empty() && below.back() == '/')
        below.remove_suffix(1);
    // Made at its size at once: a walk makes one for every folder.
    std::string result;
    result.reserve(absolutePrefix_.size() + below.size());
    result.append(absolutePrefix_).append(below);
    // With nothing below the folder, the prefix's own "/" is still there to remove; the root keeps
    // its one.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

namespace {

// The run's own rows, with the paths they hold.
std::vector<TCountRow> OwnRows(const TFolderCount &count, const TRowPaths &paths, std::unordered_set<std::string> &own)
{
    std::vector<TCountRow> rows;
    for (const TFolderRow &subfolder : count.Rows) {
        if (subfolder.Kind != TRowKind::Subfolder || !subfolder.Counted)
            continue;
        std::string path = paths.Absolute(subfolder.Path + "/");
        // The first row of a path wins. The set takes a copy, so path can still be moved from
        // afterwards.
        if (own.insert(path).second)
            rows.push_back(TCountRow{std::move(path), subfolder.Total, subfolder.Unreadable.Count});
    }
    // A cancelled run's total is only partial, so the folder gets no row.
    if (!count.Cancelled && own.insert(paths.Folder()).second)
        rows.push_back(TCountRow{paths.Folder(), count.RunningTotal, count.UnreadableCount()});
    return rows;
}

} // namespace

std::vector<TCountRow> OwnRows(const TFolderCount &count, const TRowPaths &paths)
{
    std::unordered_set<std::string> own;
    return OwnRows(count, paths, own);
}

TCountBatch MakeCountBatch(const TFolderCacheMap &cache, const std::string &folder, const std::string &filter,
                           TMeasure measure, const TFolderCount &count, TCountTime time)
{
    TCountBatch batch;
    batch.Time = time;
    batch.Filter = filter;
    batch.Measure = measure;
    const TRowPaths paths(folder);
    batch.Folder = paths.Folder();
    if (batch.Folder.empty())
        return batch;
    // The run's own answers come first, since the cache may hold older
    // totals of them.
    std::vector<TCountRow> &rows = batch.Rows;
    std::unordered_set<std::string> own;
    rows = OwnRows(count, paths, own);
    const std::string &prefix = paths.Prefix();
    // Relies on the map's order to keep keys with this prefix together. The prefix ends in "/", so
    // "src/" does not take in "src2/".
    for (auto entry = cache.lower_bound(prefix); entry != cache.end() && entry->first.starts_with(prefix); ++entry) {
        const TDirspan::TFilterSize *held = entry->second.Find(filter, measure);
        if (!held)
            continue;
        std::string path = paths.Absolute(entry->first);
        if (!own.contains(path))
            rows.push_back(TCountRow{std::move(path), held->Value, held->Unreadable().Count});
    }
    // In path order, so that a folder's subfolders are written together.
    std::sort(rows.begin(), rows.end(), [](const TCountRow &a, const TCountRow &b) { return a.Path < b.Path; });
    return batch;
}
