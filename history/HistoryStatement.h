#pragma once
// What the history's own files share and nothing else sees: its error, its
// prepared statements and two path helpers.
#include "HistoryDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#include <string>
#include <string_view>
#include <sys/stat.h>

struct THistoryDatabase::TError {
    THistoryStatus::TFault Fault;
    std::string Message;
};

// A prepared statement, finalized on every way out.
class THistoryDatabase::TStatement {
public:
    TStatement(THistoryDatabase &owner, const char *sql) : owner_(owner)
    {
        owner_.Check(sqlite3_prepare_v2(owner_.db_, sql, -1, &statement_, nullptr), "prepare");
    }
    ~TStatement() { sqlite3_finalize(statement_); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    TStatement &Bind(int i, std::int64_t value)
    {
        owner_.Check(sqlite3_bind_int64(statement_, i, value), "bind");
        return *this;
    }
    // Bytes, never text: a name that is not UTF-8 comes back as it went in.
    TStatement &Bind(int i, const std::string &bytes)
    {
        owner_.Check(sqlite3_bind_blob64(statement_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT), "bind");
        return *this;
    }
    // Bytes the caller keeps unchanged until Reset.
    TStatement &BindKept(int i, std::string_view bytes)
    {
        owner_.Check(sqlite3_bind_blob64(statement_, i, bytes.data(), bytes.size(), SQLITE_STATIC), "bind");
        return *this;
    }
    // True while there is a row to read.
    bool Step()
    {
        const int code = sqlite3_step(statement_);
        if (code == SQLITE_ROW)
            return true;
        if (code != SQLITE_DONE)
            owner_.Check(code, "step");
        return false;
    }
    void Reset()
    {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    // For a statement whose every parameter is bound again before its next
    // step: clearing them would only cost time.
    void Rewind() { sqlite3_reset(statement_); }
    bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    // Valid until the next step, reset or read of the column as another type.
    std::string_view View(int column) const
    {
        const void *data = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return data ? std::string_view(static_cast<const char *>(data), static_cast<std::size_t>(size))
                    : std::string_view();
    }
    std::string Bytes(int column) const
    {
        const void *data = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return data ? std::string(static_cast<const char *>(data), static_cast<std::size_t>(size)) : std::string();
    }

private:
    THistoryDatabase &owner_;
    sqlite3_stmt *statement_ = nullptr;
};

// Finds folder ids by path, best fed in sorted order: it keeps only the
// chain of folders down to the last path, so a run's rows cost about one
// look-up each (in the ids held, when they are, else in the table) and
// memory in the depth, however many folders there are. A
// folder is a name under its parent's id; the root "/" is the empty name
// under 0.
class THistoryDatabase::TFolderChain {
public:
    // add: folders not yet in the history are added; otherwise they give 0.
    TFolderChain(THistoryDatabase &owner, bool add);
    // path: absolute, without a trailing "/" (except "/").
    std::int64_t Id(const std::string &path);

private:
    THistoryDatabase &owner_;
    const bool add_;
    std::string path_; // the last path found; each link's path is a start of it
    std::vector<std::pair<std::size_t, std::int64_t>> links_; // length of path_, id; "/" first
};

namespace HistoryFiles {

inline std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

inline bool Exists(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace HistoryFiles
