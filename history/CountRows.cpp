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
    std::string normal = std::filesystem::path(path).lexically_normal().native();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

TCountBatch MakeCountBatch(const TFolderCacheMap &cache, const std::string &folder, const std::string &filter,
                           TMeasure measure, const TFolderCount &count, TCountTime time)
{
    TCountBatch batch;
    batch.Time = time;
    batch.Filter = filter;
    batch.Measure = measure;
    batch.Folder = AbsoluteFolder(folder);
    if (batch.Folder.empty())
        return batch;
    // The cache's keys are the run's own spelling of the folder, plus "/".
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    const std::string absolutePrefix = batch.Folder == "/" ? batch.Folder : batch.Folder + "/";
    auto absolute = [&](const std::string &path) {
        std::string result = absolutePrefix + path.substr(std::min(prefix.size(), path.size()));
        while (result.size() > 1 && result.back() == '/')
            result.pop_back();
        return result;
    };
    // The walk records the folders below the run's subfolders; the run's
    // own answers come first, since the cache may hold older totals of them.
    std::vector<TCountRow> &rows = batch.Rows;
    std::unordered_set<std::string> own;
    // Subfolders whose totals were collected are complete, cancelled run or
    // not; the folder's own total is only when the run was not cancelled.
    for (const TFolderRow &subfolder : count.Rows) {
        if (subfolder.Kind != TRowKind::Subfolder || !subfolder.Counted)
            continue; // a kernel file system is not counted on purpose
        std::string path = absolute(subfolder.Path + "/");
        if (own.insert(path).second)
            rows.push_back(TCountRow{std::move(path), subfolder.Total, subfolder.Unreadable.Count});
    }
    if (!count.Cancelled && own.insert(batch.Folder).second)
        rows.push_back(TCountRow{batch.Folder, count.RunningTotal, count.UnreadableCount()});
    for (auto entry = cache.lower_bound(prefix); entry != cache.end() && entry->first.starts_with(prefix); ++entry) {
        const TDirspan::TFilterSize *held = entry->second.Find(filter, measure);
        if (!held)
            continue;
        std::string path = absolute(entry->first);
        if (!own.contains(path))
            rows.push_back(TCountRow{std::move(path), held->Value, held->Unreadable().Count});
    }
    // In path order, so that a folder's subfolders are written together.
    std::sort(rows.begin(), rows.end(), [](const TCountRow &a, const TCountRow &b) { return a.Path < b.Path; });
    return batch;
}
