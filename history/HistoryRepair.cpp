#include "HistoryRepair.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies from to a new file to; false, with errno set, when it already
// exists or the copy could not be made whole (then nothing is left).
bool CopyToNew(const std::string &from, const std::string &to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    int error = 0;
    char buffer[65536];
    while (!error) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t wrote = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (wrote >= 0)
                done += wrote;
            else if (errno != EINTR)
                error = errno;
        }
    }
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error) {
        ::unlink(to.c_str());
        errno = error;
        return false;
    }
    return true;
}

bool Exists(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string CopyDamagedAside(const std::string &file)
{
    std::string aside = file + ".corrupt";
    for (int n = 2;; ++n) {
        // A name taken by an earlier copy (or its log) is passed over.
        if (!Exists(aside) && !Exists(aside + "-wal")) {
            if (CopyToNew(file, aside))
                break;
            if (errno != EEXIST)
                return {};
        }
        aside = file + ".corrupt-" + std::to_string(n);
    }
    // The log holds counts the file has not taken in yet: kept with it.
    const std::string log = file + "-wal";
    if (Exists(log) && !CopyToNew(log, aside + "-wal")) {
        const int error = errno;
        ::unlink(aside.c_str());
        errno = error;
        return {};
    }
    return aside;
}

int EmptyDamagedDatabase(const std::string &file, int busyTimeoutMs, std::string &message)
{
    sqlite3 *db = nullptr;
    int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code == SQLITE_OK) {
        // As every connection of ours: the log is left to the next writes.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, busyTimeoutMs);
        // The schema read first, where it can be, keeps a database in WAL
        // mode in it, which the others that hold it open rely on.
        sqlite3_table_column_metadata(db, nullptr, "counts", "run", nullptr, nullptr, nullptr, nullptr, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
        code = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
    }
    if (code != SQLITE_OK)
        message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close_v2(db);
    return code;
}
