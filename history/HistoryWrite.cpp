// The history's writing side: a run's rows under their folders' ids, and
// the counts that retention no longer keeps.
#include "HistoryStatement.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <memory>
#include <string>

using HistoryFiles::WithoutTrailingSlash;

namespace {

// Rows a counts insert takes at a time: a statement's own cost, not the
// rows', was most of the write.
constexpr std::size_t ManyRows = 64, FewRows = 8;

std::string InsertCounts(std::size_t rows)
{
    std::string sql = "INSERT OR REPLACE INTO counts(folder, run, total, unreadable) VALUES";
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t at = 2 + 3 * i;
        sql += (i ? ",(?" : "(?") + std::to_string(at) + ",?1,?" + std::to_string(at + 1) + ",?" +
               std::to_string(at + 2) + ")";
    }
    return sql;
}

} // namespace

THistoryDatabase::TStatement &THistoryDatabase::Kept(TKept which)
{
    std::unique_ptr<TStatement> &kept = kept_[static_cast<std::size_t>(which)];
    if (!kept) {
        std::string sql;
        switch (which) {
        case TKept::FindFolder:
            sql = "SELECT id FROM folders WHERE parent = ?1 AND name = ?2";
            break;
        case TKept::AddFolder:
            sql = "INSERT INTO folders(parent, name) VALUES(?1, ?2)";
            break;
        case TKept::AddCounts:
            sql = InsertCounts(ManyRows);
            break;
        case TKept::AddCountsFew:
            sql = InsertCounts(FewRows);
            break;
        case TKept::AllFolders:
            sql = "SELECT parent, name, id FROM folders";
            break;
        case TKept::DataVersion:
            sql = "PRAGMA data_version";
            break;
        case TKept::AddCount:
        case TKept::Count:
            sql = InsertCounts(1);
            break;
        }
        kept = std::make_unique<TStatement>(*this, sql.c_str());
    }
    // Left unfinished by a fault, it would hold the transaction.
    kept->Rewind();
    return *kept;
}

void THistoryDatabase::WriteRows(TRowChunks rows, std::int64_t run, TFolderChain &chain)
{
    struct TRowAt {
        const TCountRow *Row;
        std::size_t Order; // as given: of a folder given twice, the later row is kept
        std::int64_t Folder = 0;
        // The path's first bytes after those every row shares, as numbers
        // that compare as the bytes do.
        std::uint64_t Lead[2] = {};
    };
    std::size_t count = 0;
    for (const std::vector<TCountRow> &chunk : rows)
        count += chunk.size();
    std::vector<TRowAt> order;
    order.reserve(count);
    for (const std::vector<TCountRow> &chunk : rows)
        for (const TCountRow &row : chunk)
            order.push_back({&row, order.size()});
    if (order.empty())
        return;
    // The rows of a run share its folder's path and more: comparing those
    // bytes again and again was most of the sort below.
    std::string_view shared = order.front().Row->Path;
    for (const TRowAt &at : order) {
        const std::string_view path = at.Row->Path;
        shared = shared.substr(0, static_cast<std::size_t>(
                                      std::mismatch(shared.begin(), shared.end(), path.begin(), path.end()).first -
                                      shared.begin()));
    }
    const std::size_t skip = shared.size();
    for (TRowAt &at : order) {
        const std::string_view rest = std::string_view(at.Row->Path).substr(skip);
        for (std::size_t i = 0; i < sizeof at.Lead; ++i) {
            const std::uint64_t byte = i < rest.size() ? static_cast<unsigned char>(rest[i]) : 0;
            at.Lead[i / 8] |= byte << (8 * (7 - i % 8));
        }
    }
    // In byte order, so that a folder's subfolders lie together and the
    // chain finds nearly every folder with one look-up. (A sibling whose
    // name continues with a byte below "/", "a-b" between "a" and "a/b",
    // costs one look-up more; sorting by plain comparison of memory is
    // worth it.) A path holds no zero byte, so a shorter one's lead
    // ends in zeros below any byte of a longer one's.
    auto byPath = [skip](const TRowAt &a, const TRowAt &b) {
        if (a.Lead[0] != b.Lead[0])
            return a.Lead[0] < b.Lead[0];
        if (a.Lead[1] != b.Lead[1])
            return a.Lead[1] < b.Lead[1];
        return std::string_view(a.Row->Path).substr(skip) < std::string_view(b.Row->Path).substr(skip);
    };
    if (!std::is_sorted(order.begin(), order.end(), byPath))
        std::sort(order.begin(), order.end(), byPath);
    HoldFolderIds(order.size());
    std::erase_if(order, [&](TRowAt &at) { return (at.Folder = chain.Id(at.Row->Path)) == 0; });
    // By folder, so that the run's rows are appended in key order.
    std::sort(order.begin(), order.end(), [](const TRowAt &a, const TRowAt &b) {
        return a.Folder != b.Folder ? a.Folder < b.Folder : a.Order < b.Order;
    });
    for (std::size_t from = 0; from < order.size();) {
        const std::size_t left = order.size() - from;
        const std::size_t rowsOf = left >= ManyRows ? ManyRows : left >= FewRows ? FewRows : 1;
        TStatement &insert = Kept(rowsOf == ManyRows ? TKept::AddCounts
                                  : rowsOf == FewRows ? TKept::AddCountsFew
                                                      : TKept::AddCount);
        insert.Bind(1, run);
        for (std::size_t i = 0; i < rowsOf; ++i) {
            const TRowAt &at = order[from + i];
            const int param = static_cast<int>(2 + 3 * i);
            insert.Bind(param, at.Folder).Bind(param + 1, at.Row->Total).Bind(param + 2, at.Row->Unreadable);
        }
        insert.Step();
        insert.Rewind();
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
        DropFolderIds(); // those it added are gone again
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
    DropFolderIds(); // some may go below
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

