// The history's writing side: a run's rows under their folders' ids, and
// the counts that retention no longer keeps.
#include "HistoryStatement.h"

#include <algorithm>
#include <memory>
#include <string>

using HistoryFiles::WithoutTrailingSlash;

THistoryDatabase::TFolderChain::TFolderChain(THistoryDatabase &owner, bool add)
    : owner_(owner), add_(add), find_(owner, "SELECT id FROM folders WHERE parent = ?1 AND name = ?2")
{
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
        find_.Bind(1, id).BindKept(2, name);
        std::int64_t found = find_.Step() ? find_.Int(0) : 0;
        find_.Rewind();
        if (found == 0) {
            if (!add_)
                return 0;
            if (!insert_)
                insert_ = std::make_unique<TStatement>(owner_, "INSERT INTO folders(parent, name) VALUES(?1, ?2)");
            insert_->Bind(1, id).BindKept(2, name);
            insert_->Step();
            insert_->Reset();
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

void THistoryDatabase::WriteRows(TRowChunks rows, std::int64_t run, TFolderChain &chain)
{
    struct TRowAt {
        const TCountRow *Row;
        std::size_t Order; // as given: of a folder given twice, the later row is kept
        std::int64_t Folder = 0;
    };
    std::size_t count = 0;
    for (const std::vector<TCountRow> &chunk : rows)
        count += chunk.size();
    std::vector<TRowAt> order;
    order.reserve(count);
    for (const std::vector<TCountRow> &chunk : rows)
        for (const TCountRow &row : chunk)
            order.push_back({&row, order.size()});
    // In byte order, so that a folder's subfolders lie together and the
    // chain finds nearly every folder with one look-up. (A sibling whose
    // name continues with a byte below "/", "a-b" between "a" and "a/b",
    // costs one look-up more; sorting by plain comparison of memory is
    // worth it.)
    std::sort(order.begin(), order.end(), [](const TRowAt &a, const TRowAt &b) { return a.Row->Path < b.Row->Path; });
    std::erase_if(order, [&](TRowAt &at) { return (at.Folder = chain.Id(at.Row->Path)) == 0; });
    // By folder, so that the run's rows are appended in key order.
    std::sort(order.begin(), order.end(), [](const TRowAt &a, const TRowAt &b) {
        return a.Folder != b.Folder ? a.Folder < b.Folder : a.Order < b.Order;
    });
    // Many rows to a statement: a statement's own cost, not the rows',
    // was most of the write.
    constexpr std::size_t PerStatement = 64;
    auto insertOf = [](std::size_t rowsOf) {
        std::string sql = "INSERT OR REPLACE INTO counts(folder, run, total, unreadable) VALUES";
        for (std::size_t i = 0; i < rowsOf; ++i) {
            const std::size_t at = 2 + 3 * i;
            sql += (i ? ",(?" : "(?") + std::to_string(at) + ",?1,?" + std::to_string(at + 1) + ",?" +
                   std::to_string(at + 2) + ")";
        }
        return sql;
    };
    std::unique_ptr<TStatement> many;
    for (std::size_t from = 0; from < order.size();) {
        const std::size_t rowsOf = std::min(PerStatement, order.size() - from);
        std::unique_ptr<TStatement> few;
        TStatement *insert;
        if (rowsOf == PerStatement) {
            if (!many)
                many = std::make_unique<TStatement>(*this, insertOf(PerStatement).c_str());
            insert = many.get();
        } else {
            few = std::make_unique<TStatement>(*this, insertOf(rowsOf).c_str());
            insert = few.get();
        }
        insert->Bind(1, run);
        for (std::size_t i = 0; i < rowsOf; ++i) {
            const TRowAt &at = order[from + i];
            const int param = static_cast<int>(2 + 3 * i);
            insert->Bind(param, at.Folder).Bind(param + 1, at.Row->Total).Bind(param + 2, at.Row->Unreadable);
        }
        insert->Step();
        insert->Rewind();
        from += rowsOf;
    }
}

std::int64_t THistoryDatabase::InsertRun(const TCountBatch &batch, const std::string &filter, std::int64_t measure,
                                         TFolderChain &chain)
{
    TStatement run(*this, "INSERT INTO runs(time, filter, measure, folder) VALUES(?1, ?2, ?3, ?4)");
    run.Bind(1, batch.Time).Bind(2, filter).Bind(3, measure).Bind(4, chain.Id(WithoutTrailingSlash(batch.Folder)));
    run.Step();
    return sqlite3_last_insert_rowid(db_);
}

void THistoryDatabase::WriteOnce(const TCountBatch &batch, TCountTime now, const TRetention &retention,
                                 const TPendingRun *replacing)
{
    Open(true);
    Exec("BEGIN IMMEDIATE");
    try {
        if (replacing && replacing->Id != 0)
            RemovePending(*replacing);
        // One chain for the run's folder and the rows below it, in path order.
        TFolderChain chain(*this, true);
        const std::int64_t run = InsertRun(batch, batch.Filter, static_cast<std::int64_t>(batch.Measure), chain);
        WriteRows(TRowChunks(&batch.Rows, 1), run, chain);
        Prune(now, retention);
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void THistoryDatabase::Prune(TCountTime now, const TRetention &retention)
{
    std::vector<std::int64_t> ids;
    std::vector<TStoredCount> counts;
    bool dropped = false;
    {
        // Runs still being written are not counts yet; those a crash left
        // behind go once no walk could still be writing them.
        TStatement stale(*this, "DELETE FROM runs WHERE measure = ?1 AND time < ?2");
        stale.Bind(1, PendingMeasure).Bind(2, now - PendingKeptFor);
        stale.Step();
        dropped = sqlite3_changes(db_) > 0;
    }
    {
        TStatement runs(*this, "SELECT id, time, folder, measure, filter FROM runs WHERE measure <> ?1");
        runs.Bind(1, PendingMeasure);
        while (runs.Step()) {
            ids.push_back(runs.Int(0));
            counts.push_back({runs.Int(1), std::to_string(runs.Int(2)) + ' ' + std::to_string(runs.Int(3)) + ' ' +
                                               runs.Bytes(4)});
        }
    }
    const std::vector<bool> keep = CountsToKeep(counts, now, retention);
    TStatement drop(*this, "DELETE FROM runs WHERE id = ?1");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (keep[i])
            continue;
        drop.Bind(1, ids[i]);
        drop.Step();
        drop.Reset();
        dropped = true;
    }
    if (!dropped)
        return;
    Exec("DELETE FROM counts WHERE run NOT IN (SELECT id FROM runs)");
    // (A run's rows lie together, so this deletes ranges.)
    // Folders no count, run or other folder refers to any more; a chain of
    // them goes one level per pass.
    for (;;) {
        Exec("DELETE FROM folders WHERE id NOT IN (SELECT folder FROM counts) AND id NOT IN (SELECT folder FROM runs)"
             " AND id NOT IN (SELECT parent FROM folders)");
        if (sqlite3_changes(db_) == 0)
            break;
    }
}

