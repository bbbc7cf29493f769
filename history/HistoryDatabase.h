#pragma once
#include "CountBatch.h"
#include "HistoryStatus.h"
#include "Retention.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

// A run's rows as they came, a chunk at a time.
using TRowChunks = std::span<const std::vector<TCountRow>>;

// A run written while its walk goes on (THistoryDatabase::WritePending):
// what its writer keeps of it between chunks.
struct TPendingRun {
    std::int64_t Id = 0; // 0: nothing written yet
    // The filter it is stored under until it ends: the run's own, a NUL and
    // a mark of this writer's, so that no query finds it and no other
    // writer takes it for its own.
    std::string StoredFilter;
};
// One connection to the count history, an SQLite database in WAL mode so
// that several windows and reports share it. Used on one thread; opened at
// its first use. Folder paths are stored as bytes, split into names under
// their parent folder, so that the many counts of a deep tree stay small.
class THistoryDatabase {
public:
    // busyTimeoutMs: how long a statement waits for another connection's
    // write lock before the run's rows are given up.
    explicit THistoryDatabase(std::string file, int busyTimeoutMs = DefaultBusyTimeoutMs);
    ~THistoryDatabase();
    THistoryDatabase(const THistoryDatabase &) = delete;
    THistoryDatabase &operator=(const THistoryDatabase &) = delete;

    static constexpr int DefaultBusyTimeoutMs = 2000;

    // Stores one run's counts in one transaction, and drops the counts that
    // retention no longer keeps at the time now. A damaged database is
    // copied aside (file + ".corrupt") and the run written to it emptied.
    // replacing, when given, is a pending run (below) of the same rows,
    // removed in the same transaction if it is still there.
    THistoryStatus Write(const TCountBatch &batch, TCountTime now, const TRetention &retention,
                         const TPendingRun *replacing = nullptr);

    // A run's rows written while its walk goes on, so that little is left
    // to write when it ends. They go in a chunk at a time, each chunk its
    // own short transaction, under a run no query sees: its measure is
    // PendingMeasure. EndPending makes it visible in one transaction with
    // its last rows, so a reader finds the whole run or none of it. A run
    // left pending by a crash is dropped by the next write a day later.
    static constexpr std::int64_t PendingMeasure = -1;
    static constexpr TCountTime PendingKeptFor = 24 * 60 * 60;
    // A new pending run's marks, unique to this call.
    static TPendingRun NewPendingRun(const std::string &filter);
    // Writes rows under the pending run of run (whose own rows are not
    // looked at), starting it when its Id is 0. False, with nothing
    // written, on a fault or when the run is no longer there as it was left
    // (the history was forgotten or the run dropped): the rows are then
    // left to Write.
    bool WritePending(const TCountBatch &run, TRowChunks rows, TPendingRun &pending) noexcept;
    // Writes rows, makes the run visible and drops the counts that
    // retention no longer keeps, in one transaction. False, with nothing
    // changed, as WritePending.
    bool EndPending(const TCountBatch &run, TRowChunks rows, const TPendingRun &pending, TCountTime now,
                    const TRetention &retention) noexcept;
    // Removes the pending run and its rows, if it is still there.
    void DropPending(const TPendingRun &pending) noexcept;
    // Opens (and if need be creates) the file for writing; a fault is left
    // for the next write to meet and report.
    void OpenAhead() noexcept;

    // When the folder was counted under the filter string and measure,
    // oldest first.
    std::vector<TCountTime> CountTimes(const std::string &folder, const std::string &filter, TMeasure measure);
    // The newest count of the folder made before the time `before`.
    std::optional<TCountTime> LastCountBefore(const std::string &folder, const std::string &filter, TMeasure measure,
                                              TCountTime before);
    // The folder's own total at the count of that time.
    std::optional<TCountRow> FolderTotal(const std::string &folder, const std::string &filter, TMeasure measure,
                                         TCountTime time);
    // The totals of the folder's immediate subfolders at the count of that
    // time, by full path.
    std::map<std::string, TCountRow> SubfolderTotals(const std::string &folder, const std::string &filter,
                                                     TMeasure measure, TCountTime time);

    // How the last call went; queries that fail give nothing.
    const THistoryStatus &Status() const noexcept { return status_; }

    // Deletes the database file with its WAL and shared-memory files.
    // Gives false, with errno set, when one of them could not be removed.
    static bool Forget(const std::string &file);

    const std::string &File() const noexcept { return file_; }

private:
    struct TError;
    class TStatement;

    // Statements every write uses many times, prepared once for the
    // connection rather than once a transaction: a run streamed while its
    // walk goes on is written in several.
    enum class TKept { FindFolder, AddFolder, AddCounts, AddCountsFew, AddCount, AllFolders, DataVersion, Count };
    TStatement &Kept(TKept which);

    void Open(bool create);
    // Throws unless the file is missing or a regular file.
    void RefuseOtherThanFile() const;
    void Close() noexcept;
    void CreateSchema();
    void Exec(const char *sql);
    void Check(int code, const char *what);
    class TFolderChain;

    void WriteOnce(const TCountBatch &batch, TCountTime now, const TRetention &retention,
                   const TPendingRun *replacing);
    // Removes the pending run and its rows, if it is still there, in the
    // transaction under way.
    void RemovePending(const TPendingRun &pending);
    // The run's row, under the filter and measure given (its own, or a
    // pending run's); gives its id.
    std::int64_t InsertRun(const TCountBatch &batch, const std::string &filter, std::int64_t measure,
                           TFolderChain &chain);
    // The rows under the run, in the transaction under way; of a folder
    // given twice, the later row.
    void WriteRows(TRowChunks rows, std::int64_t run, TFolderChain &chain);
    // Whether the pending run is still there as its writer left it.
    bool PendingThere(const TPendingRun &pending);
    // Runs body in one write transaction; false, rolled back and closed, on
    // any fault.
    template <typename TBody>
    bool InWriteTransaction(TBody &&body) noexcept;
    void Prune(TCountTime now, const TRetention &retention);
    std::int64_t FolderId(const std::string &path, bool add);

    // Every folder's id by its parent and name, read in one pass over the
    // table for a write whose rows are many beside it: one look-up a row
    // was half of a write. Held only while no other connection has changed
    // the history since it was read, and dropped with anything this one
    // undoes or deletes.
    struct TFolderKey {
        std::int64_t Parent;
        std::string_view Name;
    };
    struct TFolderName {
        std::int64_t Parent;
        std::string Name;
        operator TFolderKey() const noexcept { return {Parent, Name}; }
    };
    struct TFolderKeyHash {
        using is_transparent = void;
        std::size_t operator()(const TFolderKey &key) const noexcept;
    };
    struct TFolderKeyEqual {
        using is_transparent = void;
        bool operator()(const TFolderKey &a, const TFolderKey &b) const noexcept
        {
            return a.Parent == b.Parent && a.Name == b.Name;
        }
    };
    // At a write transaction's start: the ids go if another connection has
    // changed the history since they were read.
    void CheckFolderIds();
    // In a write transaction: reads the ids when they are not held, if it is
    // worth it for that many rows and the table is small enough to hold.
    void HoldFolderIds(std::size_t rows);
    void DropFolderIds() noexcept;
    // Up to this many folders are held, a few megabytes.
    static constexpr std::int64_t MostFoldersHeld = 1 << 16;
    // Keeps a copy of the damaged database and empties it in place (see
    // HistoryRepair.h); gives the copy's name.
    std::string SetAside();
    THistoryStatus Fail(const TError &error);
    // Opens for a query; false when there is nothing to read.
    bool OpenForReading();

    std::string file_;
    int busyTimeoutMs_;
    sqlite3 *db_ = nullptr;
    std::array<std::unique_ptr<TStatement>, static_cast<std::size_t>(TKept::Count)> kept_;
    std::unordered_map<TFolderName, std::int64_t, TFolderKeyHash, TFolderKeyEqual> folderIds_;
    bool folderIdsHeld_ = false;
    std::int64_t folderIdsVersion_ = 0;
    bool schemaReady_ = false;
    THistoryStatus status_;
};
