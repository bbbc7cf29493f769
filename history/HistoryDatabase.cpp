#include "HistoryDatabase.h"

#include "HistoryPlace.h"
#include "HistoryRepair.h"
#include "HistoryStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using TFault = THistoryStatus::TFault;

TFault FaultOfErrno(int error, TFault otherwise)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return TFault::Full;
    case EROFS:
    case EACCES:
    case EPERM:
        return TFault::ReadOnly;
    default:
        return otherwise;
    }
}

} // namespace

using HistoryFiles::Exists;
using HistoryFiles::WithoutTrailingSlash;

THistoryDatabase::THistoryDatabase(std::string file, int busyTimeoutMs)
    : file_(std::move(file)), busyTimeoutMs_(busyTimeoutMs)
{
}

THistoryDatabase::~THistoryDatabase()
{
    Close();
}

void THistoryDatabase::Close() noexcept
{
    for (std::unique_ptr<TStatement> &statement : kept_)
        statement.reset();
    DropFolderIds();
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    schemaReady_ = false;
}

void THistoryDatabase::Check(int code, const char *what)
{
    if (code == SQLITE_OK)
        return;
    const int error = db_ ? sqlite3_system_errno(db_) : 0;
    const std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    TFault fault = TFault::Other;
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        fault = TFault::Locked;
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        fault = TFault::Corrupt;
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        fault = TFault::ReadOnly;
        break;
    case SQLITE_FULL:
        fault = TFault::Full;
        break;
    case SQLITE_IOERR:
        fault = FaultOfErrno(error, TFault::Other);
        break;
    case SQLITE_CANTOPEN:
        fault = FaultOfErrno(error, TFault::Unavailable);
        break;
    default:
        break;
    }
    throw TError{fault, std::string(what) + ": " + detail};
}

void THistoryDatabase::Exec(const char *sql)
{
    char *message = nullptr;
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    Check(code, "exec");
}

void THistoryDatabase::Open(bool create)
{
    if (db_)
        return;
    RefuseOtherThanFile();
    if (create) {
        const std::size_t slash = file_.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && !MakeHistoryFolder(file_.substr(0, slash))) {
            const int error = errno;
            throw TError{FaultOfErrno(error, TFault::Unavailable), file_.substr(0, slash) + ": " + std::strerror(error)};
        }
        // Made here rather than by SQLite so that it is private from the
        // start; SQLite gives its WAL and shared-memory files the same mode.
        const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            if (error != EEXIST && !(Exists(file_) && (error == EACCES || error == EROFS)))
                throw TError{FaultOfErrno(error, TFault::Unavailable), file_ + ": " + std::strerror(error)};
        } else {
            ::close(fd);
        }
        // SQLite would open a write-protected file for reading without a
        // word, and fail only later with a less telling error.
        const std::string folder = slash == std::string::npos ? std::string(".") : file_.substr(0, std::max<std::size_t>(slash, 1));
        if (::access(file_.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0) {
            const int error = errno;
            throw TError{FaultOfErrno(error, TFault::Unavailable), file_ + ": " + std::strerror(error)};
        }
    }
    // SQLite's count of the memory it holds takes a process-wide lock at
    // every allocation, a run's rows many thousand times; nothing here reads
    // that count. It can be turned off only before SQLite starts: if
    // something else started it first, it stays on, which costs only time.
    static const int quietAllocations = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); }();
    (void)quietAllocations;
    int code = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK && db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        code = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (code != SQLITE_OK) {
        const std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        const int error = db_ ? sqlite3_system_errno(db_) : 0;
        Close();
        throw TError{FaultOfErrno(error, TFault::Unavailable), file_ + ": " + detail};
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
    try {
        // Checks the header at once, so a damaged file shows here. WAL lets
        // readers go on while one connection writes. The sync level belongs
        // to the connection, not the file: NORMAL syncs at each checkpoint
        // only, so a program crash loses nothing and a power cut at most the
        // counts since the last checkpoint. The checkpoint is left to the
        // next writes that fill the log rather than done on every close,
        // where it would hold up each report's exit.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (create) {
            Exec("PRAGMA journal_mode=WAL");
            Exec("PRAGMA synchronous=NORMAL");
            CreateSchema();
        } else {
            Exec("PRAGMA schema_version");
            Exec("PRAGMA synchronous=NORMAL");
        }
    } catch (...) {
        Close();
        throw;
    }
}

void THistoryDatabase::RefuseOtherThanFile() const
{
    // SQLite reads whatever its path opens: a FIFO there would hold the
    // first read (and the program) forever, a device would be read or
    // written as a database. Looked at first, then opened without waiting
    // and looked at again, should something have taken the name meanwhile.
    // A missing or unreadable file is left to the open below to report.
    auto refuse = [this] {
        throw TError{THistoryStatus::TFault::Unavailable, file_ + ": not a regular file"};
    };
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0)
        return;
    if (!S_ISREG(st.st_mode))
        refuse();
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        refuse();
}

void THistoryDatabase::OpenAhead() noexcept
{
    try {
        Open(true);
    } catch (...) {
        Close();
    }
}

void THistoryDatabase::CreateSchema()
{
    if (schemaReady_)
        return;
    // A folder is a name under its parent's id; the root "/" is the empty
    // name under 0. A run is one count of one folder under one filter string
    // and measure; its rows are that folder's subtree. Counts are kept in
    // the order of their run, so that a run's rows are appended together
    // rather than spread over the whole table.
    {
        // Looked at first: a write transaction for nothing would cost every
        // run a commit.
        TStatement tables(*this, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                 " AND name IN ('folders', 'runs', 'counts')");
        if (tables.Step() && tables.Int(0) == 3) {
            schemaReady_ = true;
            return;
        }
    }
    // One transaction, so that a reader finds all the tables or none.
    Exec("BEGIN IMMEDIATE;"
         "CREATE TABLE IF NOT EXISTS folders("
         " id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL, UNIQUE(parent, name));"
         "CREATE TABLE IF NOT EXISTS runs("
         " id INTEGER PRIMARY KEY, time INTEGER NOT NULL, filter BLOB NOT NULL, measure INTEGER NOT NULL,"
         " folder INTEGER NOT NULL);"
         "CREATE TABLE IF NOT EXISTS counts("
         " folder INTEGER NOT NULL, run INTEGER NOT NULL, total INTEGER NOT NULL, unreadable INTEGER NOT NULL,"
         " PRIMARY KEY(run, folder)) WITHOUT ROWID;"
         "COMMIT;");
    schemaReady_ = true;
}

std::string THistoryDatabase::SetAside()
{
    const std::string aside = CopyDamagedAside(file_);
    if (aside.empty()) {
        const int error = errno;
        throw TError{FaultOfErrno(error, TFault::Corrupt),
                     file_ + " is damaged and could not be copied aside: " + std::strerror(error)};
    }
    std::string message;
    const int code = EmptyDamagedDatabase(file_, busyTimeoutMs_, message);
    if (code != SQLITE_OK) {
        // The copy is what is still there: the next write copies it again.
        ::unlink((aside + "-wal").c_str());
        ::unlink(aside.c_str());
        // A file that is no database at all can be started anew only by a
        // connection that has it alone.
        if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
            throw TError{TFault::Corrupt, file_ + " is damaged, and another program has it open: it is started "
                                                  "anew once none has"};
        throw TError{TFault::Corrupt, file_ + " is damaged and could not be started anew: " + message};
    }
    return aside;
}

THistoryStatus THistoryDatabase::Fail(const TError &error)
{
    THistoryStatus status{error.Fault, {}};
    switch (error.Fault) {
    case TFault::Locked:
        status.Message = "Count history not saved: another program kept the database busy";
        break;
    case TFault::ReadOnly:
        status.Message = "Count history not saved: " + file_ + " cannot be written";
        break;
    case TFault::Full:
        status.Message = "Count history not saved: the disk is full";
        break;
    case TFault::Corrupt:
    case TFault::Unavailable:
    case TFault::Other:
    case TFault::None:
        status.Message = "Count history not saved: " + error.Message;
        break;
    }
    return status;
}

THistoryStatus THistoryDatabase::Write(const TCountBatch &batch, TCountTime now, const TRetention &retention,
                                       const TPendingRun *replacing)
{
    status_ = {};
    try {
        WriteOnce(batch, now, retention, replacing);
    } catch (const TError &error) {
        if (error.Fault == TFault::Corrupt) {
            Close();
            try {
                const std::string aside = SetAside();
                status_ = {TFault::Corrupt,
                           "The count history was damaged: copied aside to " + aside + ", and started anew"};
                WriteOnce(batch, now, retention, replacing);
            } catch (const TError &again) {
                Close();
                status_ = Fail(again);
            }
        } else {
            // Opened afresh next time: a lock or a full disk may pass.
            Close();
            status_ = Fail(error);
        }
    }
    return status_;
}

bool THistoryDatabase::Forget(const std::string &file)
{
    bool ok = true;
    int firstError = 0;
    for (const std::string &path : {file, file + "-wal", file + "-shm"}) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            if (ok)
                firstError = errno;
            ok = false;
        }
    }
    if (!ok)
        errno = firstError;
    return ok;
}
