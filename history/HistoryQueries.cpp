// The history's reading side: which counts exist, and their totals.
#include "HistoryStatement.h"

using HistoryFiles::Exists;
using HistoryFiles::WithoutTrailingSlash;

// Gives false both when there is no history and on a fault; only status_ tells them apart. It is
// cleared even when the database is already open, so an earlier query's fault is not reported
// again.
bool THistoryDatabase::OpenForReading()
{
    status_ = {};
    if (db_)
        return true;
    if (!Exists(file_))
        return false;
    try {
        Open(false);
        // A file that a writer has only just made holds no tables yet: no
        // count has been kept, as when there is no file.
        bool kept;
        {
            // In a block of its own so that the statement is finalized before Close: SQLite does
            // not fully close a connection that still has statements.
            TStatement tables(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'counts'");
            kept = tables.Step();
        }
        if (!kept) {
            Close();
            return false;
        }
        return true;
    } catch (const TError &error) {
        Close();
        status_ = {error.Fault, "Count history not read: " + error.Message};
        return false;
    }
}

// Times come in ascending order. A run still being written does not match, as its row holds
// PendingMeasure and a marked filter until EndPending sets the real ones.
std::vector<TCountTime> THistoryDatabase::CountTimes(const std::string &folder, const std::string &filter,
                                                     TMeasure measure)
{
    std::vector<TCountTime> times;
    if (!OpenForReading())
        return times;
    try {
        const std::int64_t id = FolderId(folder, false);
        // An id of 0 means the folder is not in the history: an empty answer, with status_ left
        // clear.
        if (id == 0)
            return times;
        // A run counts when it holds a row for this folder, even if it was made for a folder
        // above. DISTINCT folds two runs of the same second into one time.
        TStatement query(*this, "SELECT DISTINCT r.time FROM runs r WHERE r.filter = ?2 AND r.measure = ?3"
                                " AND EXISTS(SELECT 1 FROM counts c WHERE c.run = r.id AND c.folder = ?1)"
                                " ORDER BY r.time");
        query.Bind(1, id).Bind(2, filter).Bind(3, static_cast<std::int64_t>(measure));
        while (query.Step())
            times.push_back(query.Int(0));
    } catch (const TError &error) {
        status_ = {error.Fault, "Count history not read: " + error.Message};
        Close();
        // The times read before the fault go too, so the caller gets the whole list or none of it.
        times.clear();
    }
    return times;
}

std::optional<TCountTime> THistoryDatabase::LastCountBefore(const std::string &folder, const std::string &filter,
                                                            TMeasure measure, TCountTime before)
{
    if (!OpenForReading())
        return std::nullopt;
    try {
        const std::int64_t id = FolderId(folder, false);
        if (id == 0)
            return std::nullopt;
        // The bound is strict: with counts at 90 and 100, a before of 100 gives 90.
        TStatement query(*this, "SELECT max(r.time) FROM runs r WHERE r.filter = ?2 AND r.measure = ?3"
                                " AND r.time < ?4"
                                " AND EXISTS(SELECT 1 FROM counts c WHERE c.run = r.id AND c.folder = ?1)");
        query.Bind(1, id).Bind(2, filter).Bind(3, static_cast<std::int64_t>(measure)).Bind(4, before);
        // max() over no rows still gives one row, holding NULL; without the IsNull test it would
        // be read as a count at time 0.
        if (query.Step() && !query.IsNull(0))
            return query.Int(0);
    } catch (const TError &error) {
        status_ = {error.Fault, "Count history not read: " + error.Message};
        Close();
    }
    return std::nullopt;
}

std::optional<TCountRow> THistoryDatabase::FolderTotal(const std::string &folder, const std::string &filter,
                                                       TMeasure measure, TCountTime time)
{
    if (!OpenForReading())
        return std::nullopt;
    try {
        const std::int64_t id = FolderId(folder, false);
        if (id == 0)
            return std::nullopt;
        // If two runs share this second, the one with the higher id answers, as in
        // SubfolderTotals.
        TStatement query(*this, "SELECT c.total, c.unreadable FROM runs r JOIN counts c ON c.run = r.id"
                                " WHERE c.folder = ?1 AND r.filter = ?2 AND r.measure = ?3 AND r.time = ?4"
                                " ORDER BY r.id DESC LIMIT 1");
        query.Bind(1, id).Bind(2, filter).Bind(3, static_cast<std::int64_t>(measure)).Bind(4, time);
        // A row with a total of 0 is still an answer; nullopt means no matching run holds the
        // folder, or a fault that status_ tells of.
        if (query.Step())
            return TCountRow{WithoutTrailingSlash(folder), query.Int(0), query.Int(1)};
    } catch (const TError &error) {
        status_ = {error.Fault, "Count history not read: " + error.Message};
        Close();
    }
    return std::nullopt;
}

// Gives only the folders directly below this one, keyed by full path.
std::map<std::string, TCountRow> THistoryDatabase::SubfolderTotals(const std::string &folder,
                                                                   const std::string &filter, TMeasure measure,
                                                                   TCountTime time)
{
    std::map<std::string, TCountRow> totals;
    if (!OpenForReading())
        return totals;
    try {
        const std::int64_t id = FolderId(folder, false);
        if (id == 0)
            return totals;
        std::string prefix = WithoutTrailingSlash(folder);
        // "/home/" becomes "/home" and then "/home/", ready for a name; the root stays "/", so
        // that its subfolders do not begin with "//".
        if (prefix != "/")
            prefix += '/';
        // Of two runs at the same second, the later one's rows win.
        TStatement query(*this, "SELECT f.name, c.total, c.unreadable FROM runs r"
                                " CROSS JOIN folders f JOIN counts c ON c.run = r.id AND c.folder = f.id"
                                " WHERE f.parent = ?1 AND r.time = ?2 AND r.filter = ?3 AND r.measure = ?4"
                                " ORDER BY r.id");
        // SQLite does not reorder the tables of a CROSS JOIN, so the runs that match are found
        // before the subfolders are gone through.
        query.Bind(1, id).Bind(2, time).Bind(3, filter).Bind(4, static_cast<std::int64_t>(measure));
        while (query.Step()) {
            std::string path = prefix + query.Bytes(0);
            // Rows come by rising run id, so run 7's row replaces run 4's for the same path; a
            // subfolder only run 4 holds stays in.
            totals[path] = TCountRow{path, query.Int(1), query.Int(2)};
        }
    } catch (const TError &error) {
        status_ = {error.Fault, "Count history not read: " + error.Message};
        Close();
        totals.clear();
    }
    return totals;
}
