#pragma once
#include "CountBatch.h"
#include "HistoryStatus.h"
#include "Retention.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// The folder ids of a run's rows, found while its walk still went on so
// that the write at its end is short. They hold only while nobody has
// written to the history since: the write checks, and looks them up again
// otherwise.
struct TFolderIdsAhead {
    std::vector<std::int64_t> Ids; // by row; 0: not known (a folder new to the history)
    // What the connection had seen of other connections' writes when the
    // first were looked up; -1: none looked up, or a look-up failed.
    std::int64_t DataVersion = -1;
    std::uint64_t Connection = 0; // which opening of this connection, with its own writes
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
    // ahead, when given, holds the rows' folder ids found earlier
    // (LookUpAhead).
    THistoryStatus Write(const TCountBatch &batch, TCountTime now, const TRetention &retention,
                         const TFolderIdsAhead *ahead = nullptr);
    // Finds the folder ids of rows[from...] without writing anything, and
    // adds them to ahead. A fault leaves the ids to the write.
    void LookUpAhead(const std::vector<TCountRow> &rows, std::size_t from, TFolderIdsAhead &ahead) noexcept;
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

    void Open(bool create);
    // Throws unless the file is missing or a regular file.
    void RefuseOtherThanFile() const;
    void Close() noexcept;
    void CreateSchema();
    void Exec(const char *sql);
    void Check(int code, const char *what);
    class TFolderChain;

    void WriteOnce(const TCountBatch &batch, TCountTime now, const TRetention &retention,
                   const TFolderIdsAhead *ahead);
    void WriteRows(const TCountBatch &batch, std::int64_t run, const TFolderIdsAhead *ahead, TFolderChain &chain);
    bool StillValid(const TFolderIdsAhead &ahead);
    std::int64_t DataVersion();
    void Prune(TCountTime now, const TRetention &retention);
    std::int64_t FolderId(const std::string &path, bool add);
    // Keeps a copy of the damaged database and empties it in place (see
    // HistoryRepair.h); gives the copy's name.
    std::string SetAside();
    THistoryStatus Fail(const TError &error);
    // Opens for a query; false when there is nothing to read.
    bool OpenForReading();

    std::string file_;
    int busyTimeoutMs_;
    sqlite3 *db_ = nullptr;
    bool schemaReady_ = false;
    THistoryStatus status_;
    // Opened, or written by this connection: folder ids found before are
    // no longer known to hold.
    std::uint64_t connection_ = 0;
};
