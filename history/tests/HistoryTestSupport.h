#pragma once
#include "CountBatch.h"
#include "DayLength.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

// The time of the tests in which only the order of times matters.
inline constexpr TCountTime kNow = 1'760'000'000;

// A batch of rows for a test, all under one filter string and measure.
inline TCountBatch TestBatch(TCountTime time, const std::string &folder, std::vector<TCountRow> rows,
                             const std::string &filter = "*", TMeasure measure = TMeasure::FileSize)
{
    TCountBatch batch;
    batch.Time = time;
    batch.Filter = filter;
    batch.Measure = measure;
    batch.Folder = folder;
    batch.Rows = std::move(rows);
    return batch;
}

// One number from the database file, read with a connection of its own.
inline long long QueryNumber(const std::string &file, const std::string &sql)
{
    sqlite3 *db = nullptr;
    long long result = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// Runs SQL on the database file with a connection of its own, as another
// program would.
inline void Exec(const std::string &file, const std::string &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}
