// Folder ids by path: a path's names looked up one under the other, from
// where the last path's chain parts from it.
#include "HistoryStatement.h"

#include <functional>
#include <new>

using HistoryFiles::WithoutTrailingSlash;

THistoryDatabase::TFolderChain::TFolderChain(THistoryDatabase &owner, bool add) : owner_(owner), add_(add)
{
    // A chain that adds lives in a write transaction, which is where the
    // ids held are looked at again.
    if (add_)
        owner_.CheckFolderIds();
}

std::int64_t THistoryDatabase::TFolderChain::Id(const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return 0;
    // The links that lead to path too: those whose path is path's own start,
    // ending where path has a "/" (or ends).
    std::size_t same = 0;
    while (same < path.size() && same < path_.size() && path[same] == path_[same])
        ++same;
    while (!links_.empty()) {
        const std::size_t length = links_.back().first;
        const bool leads = length <= same && (length == path.size() || length == 1 || path[length] == '/');
        if (leads)
            break;
        links_.pop_back();
    }
    path_ = path;
    std::size_t at = links_.empty() ? 0 : links_.back().first;
    std::int64_t id = links_.empty() ? 0 : links_.back().second;
    while (at < path.size()) {
        // The next name: the root's is empty.
        std::size_t start = at == 0 ? 0 : (at == 1 ? 1 : at + 1);
        std::size_t end = at == 0 ? 1 : path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // The root's name is empty, not null: bound from "" rather than from
        // no bytes at all.
        const std::string_view name = at == 0 ? std::string_view("") : std::string_view(path).substr(start, end - start);
        // Held, the ids are all there are: one missing is not in the history.
        const bool held = add_ && owner_.folderIdsHeld_;
        std::int64_t found = 0;
        if (held) {
            const auto at = owner_.folderIds_.find(TFolderKey{id, name});
            found = at == owner_.folderIds_.end() ? 0 : at->second;
        } else {
            TStatement &find = owner_.Kept(TKept::FindFolder);
            find.Bind(1, id).BindKept(2, name);
            found = find.Step() ? find.Int(0) : 0;
            find.Rewind();
        }
        if (found == 0) {
            if (!add_)
                return 0;
            TStatement &insert = owner_.Kept(TKept::AddFolder);
            insert.Bind(1, id).BindKept(2, name);
            insert.Step();
            insert.Rewind();
            found = sqlite3_last_insert_rowid(owner_.db_);
            if (held) {
                try {
                    // A history that grows past what is held is looked up
                    // one by one again.
                    if (static_cast<std::int64_t>(owner_.folderIds_.size()) >= MostFoldersHeld)
                        owner_.DropFolderIds();
                    else
                        owner_.folderIds_.emplace(TFolderName{id, std::string(name)}, found);
                } catch (const std::bad_alloc &) {
                    owner_.DropFolderIds();
                }
            }
        }
        id = found;
        at = end;
        links_.emplace_back(at, id);
    }
    return id;
}

std::int64_t THistoryDatabase::FolderId(const std::string &path, bool add)
{
    TFolderChain chain(*this, add);
    return chain.Id(WithoutTrailingSlash(path));
}

std::size_t THistoryDatabase::TFolderKeyHash::operator()(const TFolderKey &key) const noexcept
{
    return std::hash<std::string_view>()(key.Name) ^
           (static_cast<std::size_t>(key.Parent) * static_cast<std::size_t>(0x9E3779B97F4A7C15ull));
}

void THistoryDatabase::DropFolderIds() noexcept
{
    folderIds_ = {};
    folderIdsHeld_ = false;
}

void THistoryDatabase::CheckFolderIds()
{
    if (!folderIdsHeld_)
        return;
    TStatement &version = Kept(TKept::DataVersion);
    const std::int64_t now = version.Step() ? version.Int(0) : -1;
    version.Rewind();
    if (now != folderIdsVersion_)
        DropFolderIds();
}

void THistoryDatabase::HoldFolderIds(std::size_t rows)
{
    if (folderIdsHeld_)
        return;
    std::int64_t most = 0;
    {
        // Ids are given in order, so the highest bounds how many there are.
        TStatement highest(*this, "SELECT max(id) FROM folders");
        most = highest.Step() ? highest.Int(0) : 0;
        if (most > MostFoldersHeld || most > 8 * static_cast<std::int64_t>(rows) + 1024)
            return;
    }
    TStatement &version = Kept(TKept::DataVersion);
    const std::int64_t now = version.Step() ? version.Int(0) : -1;
    version.Rewind();
    DropFolderIds(); // nothing of an earlier reading that failed
    try {
        folderIds_.reserve(static_cast<std::size_t>(most));
        TStatement &all = Kept(TKept::AllFolders);
        while (all.Step())
            folderIds_.emplace(TFolderName{all.Int(0), std::string(all.View(1))}, all.Int(2));
        all.Rewind();
    } catch (const std::bad_alloc &) {
        DropFolderIds(); // looked up one by one
        return;
    }
    folderIdsHeld_ = true;
    folderIdsVersion_ = now;
}
