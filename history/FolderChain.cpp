// Folder ids by path: a path's names looked up one under the other, from
// where the last path's chain parts from it.
#include "HistoryStatement.h"

using HistoryFiles::WithoutTrailingSlash;

THistoryDatabase::TFolderChain::TFolderChain(THistoryDatabase &owner, bool add) : owner_(owner), add_(add) {}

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
        TStatement &find = owner_.Kept(TKept::FindFolder);
        find.Bind(1, id).BindKept(2, name);
        std::int64_t found = find.Step() ? find.Int(0) : 0;
        find.Rewind();
        if (found == 0) {
            if (!add_)
                return 0;
            TStatement &insert = owner_.Kept(TKept::AddFolder);
            insert.Bind(1, id).BindKept(2, name);
            insert.Step();
            insert.Rewind();
            found = sqlite3_last_insert_rowid(owner_.db_);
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
