#include "CacheCut.h"

#include "FolderScanner.h"
#include "PathHold.h"
#include "RemoveTree.h"
#include "RoutineTrail.h"

#include <algorithm>
#include <mutex>
#include <string_view>

namespace {

std::string AsKey(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The cache keys of the folders above the one keyed `key`, nearest last.
std::vector<std::string> AncestorKeys(const std::string &key)
{
    std::vector<std::string> keys;
    for (std::size_t slash = key.find('/'); slash != std::string::npos && slash + 1 < key.size();
         slash = key.find('/', slash + 1))
        keys.push_back(key.substr(0, slash + 1));
    return keys;
}

// Adds (sign +1) or takes off (-1) the folder's totals from an ancestor's
// record, dropping the totals that cannot be corrected exactly.
void Adjust(TDirspan &ancestor, const TDirspan *own, const std::string &key, int sign)
{
    std::vector<TDirspan::TFilterSize> kept;
    for (TDirspan::TFilterSize &total : ancestor.FilterSizes) {
        const TDirspan::TFilterSize *part = own ? own->Find(total.Filter, total.Measure) : nullptr;
        // A file of several names inside the folder may have another
        // outside it, which the ancestor counted once for both.
        if (!part || (part->Linked() && !part->Linked()->empty()))
            continue;
        total.Value += sign * part->Value;
        TUnreadable unreadable = total.Unreadable();
        if (sign < 0) {
            unreadable.Count = std::max<std::int64_t>(0, unreadable.Count - part->Unreadable().Count);
            std::erase_if(unreadable.First, [&](const auto &entry) {
                return entry.first + "/" == key || HoldsPath(key, entry.first);
            });
        } else {
            unreadable.Add(part->Unreadable());
        }
        total.SetUnreadable(std::move(unreadable));
        kept.push_back(std::move(total));
    }
    ancestor.FilterSizes = std::move(kept);
}

// Drops the records of the folder keyed `key` and of every folder below it.
void ForgetAtAndBelow(TFolderCacheMap &cache, const std::string &key)
{
    auto it = cache.lower_bound(std::string_view(key));
    while (it != cache.end() && HoldsPath(key, it->first))
        it = cache.erase(it);
}

// The folder's totals (own; null when unknown) leave the folders above
// `from` and join those above `to`, where they can be corrected exactly
// (Adjust); the folders above both hold it as before.
void Shift(TFolderCacheMap &cache, const TDirspan *own, const std::string &from, const std::string &to)
{
    for (const std::string &ancestor : AncestorKeys(from))
        if (to.empty() || !HoldsPath(ancestor, to))
            if (const auto found = cache.find(std::string_view(ancestor)); found != cache.end())
                Adjust(found->second, own, from, -1);
    if (to.empty())
        return;
    for (const std::string &ancestor : AncestorKeys(to))
        if (!HoldsPath(ancestor, from))
            if (const auto found = cache.find(std::string_view(ancestor)); found != cache.end())
                Adjust(found->second, own, to, +1);
}

// Takes the records of the folder keyed `key` and of those below it out.
std::vector<std::pair<std::string, TDirspan>> Extract(TFolderCacheMap &cache, const std::string &key)
{
    std::vector<std::pair<std::string, TDirspan>> records;
    auto it = cache.lower_bound(std::string_view(key));
    while (it != cache.end() && HoldsPath(key, it->first)) {
        auto node = cache.extract(it++);
        records.emplace_back(std::move(node.key()), std::move(node.mapped()));
    }
    return records;
}

const TDirspan *OwnRecord(const TCacheCut &cut)
{
    for (const auto &[path, record] : cut.Records)
        if (path == cut.Folder)
            return &record;
    return nullptr;
}

} // namespace

TCacheCut CutFolderFromCache(TFolderCacheMap &cache, const std::string &folder)
{
    TCacheCut cut;
    cut.Folder = AsKey(folder);
    const auto own = cache.find(std::string_view(cut.Folder));
    Shift(cache, own == cache.end() ? nullptr : &own->second, cut.Folder, {});
    cut.Records = Extract(cache, cut.Folder);
    return cut;
}

TCacheCut MoveFolderInCache(TFolderCacheMap &cache, const std::string &from, const std::string &to)
{
    TCacheCut cut;
    cut.Folder = AsKey(from);
    const std::string target = AsKey(to);
    // Nothing recorded where it arrives is it.
    ForgetAtAndBelow(cache, target);
    const auto own = cache.find(std::string_view(cut.Folder));
    Shift(cache, own == cache.end() ? nullptr : &own->second, cut.Folder, target);
    cut.Records = Extract(cache, cut.Folder);
    return cut;
}

void MoveFolderBackInCache(TFolderCacheMap &cache, TCacheCut cut, const std::string &from)
{
    const std::string left = AsKey(from);
    // What was counted of it where it was meanwhile, or recorded where it
    // returns, gives way to the records it left with.
    ForgetAtAndBelow(cache, left);
    ForgetAtAndBelow(cache, cut.Folder);
    Shift(cache, OwnRecord(cut), left, cut.Folder);
    for (auto &[path, record] : cut.Records)
        cache.insert_or_assign(std::move(path), std::move(record));
}

void ForgetPartlyRemoved(TFolderCacheMap &cache, const std::string &folder)
{
    const std::string key = AsKey(folder);
    for (const std::string &ancestor : AncestorKeys(key))
        cache.erase(ancestor);
    ForgetAtAndBelow(cache, key);
}

void PutFolderBackInCache(TFolderCacheMap &cache, TCacheCut cut)
{
    const TDirspan *own = nullptr;
    for (const auto &[path, record] : cut.Records)
        if (path == cut.Folder)
            own = &record;
    for (const std::string &ancestor : AncestorKeys(cut.Folder)) {
        const auto found = cache.find(std::string_view(ancestor));
        if (found != cache.end())
            Adjust(found->second, own, cut.Folder, +1);
    }
    for (auto &[path, record] : cut.Records)
        cache.insert_or_assign(std::move(path), std::move(record));
}

// The scanner's side: the cut under the cache lock, which workers of a
// walk still winding down may hold.

TCacheCut TFolderScanner::CutFolder(const std::string &folder)
{
    Trail::Set("CutFolder");
    std::unique_lock lock(state_->CacheLock);
    return CutFolderFromCache(FolderCache, folder);
}

TCacheCut TFolderScanner::FolderRemoved(const std::string &folder, const TRemoveOutcome &outcome)
{
    Trail::Set("FolderRemoved");
    if (!outcome.Refusal.empty())
        return {};
    std::unique_lock lock(state_->CacheLock);
    if (outcome.Complete())
        return CutFolderFromCache(FolderCache, folder);
    ForgetPartlyRemoved(FolderCache, folder);
    return {};
}

void TFolderScanner::PutFolderBack(TCacheCut cut)
{
    Trail::Set("PutFolderBack");
    std::unique_lock lock(state_->CacheLock);
    PutFolderBackInCache(FolderCache, std::move(cut));
}

TCacheCut TFolderScanner::FolderMoved(const std::string &from, const std::string &to)
{
    Trail::Set("FolderMoved");
    std::unique_lock lock(state_->CacheLock);
    return MoveFolderInCache(FolderCache, from, to);
}

void TFolderScanner::FolderMovedBack(TCacheCut cut, const std::string &from)
{
    Trail::Set("FolderMovedBack");
    std::unique_lock lock(state_->CacheLock);
    MoveFolderBackInCache(FolderCache, std::move(cut), from);
}
