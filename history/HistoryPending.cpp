// A run written while its walk goes on: its rows reach the database in
// chunks under a run no query sees, and its end makes it visible. The
// write left when the walk ends is then its last chunk, not all its rows.
#include "HistoryStatement.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <unistd.h>

TPendingRun THistoryDatabase::NewPendingRun(const std::string &filter)
{
    // Unique among the writers of this file, whichever process: a random
    // start for the process, and a count within it.
    static const std::uint64_t start = [] {
        try {
            std::random_device device;
            return (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (...) {
            // No source of randomness: the process and the moment still
            // tell this writer from the others.
            return (static_cast<std::uint64_t>(::getpid()) << 40) ^
                   static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }();
    static std::atomic<std::uint64_t> count{0};
    char mark[40];
    std::snprintf(mark, sizeof mark, "pending %016llx",
                  static_cast<unsigned long long>(start + count.fetch_add(1, std::memory_order_relaxed)));
    TPendingRun pending;
    pending.StoredFilter = filter;
    pending.StoredFilter += '\0';
    pending.StoredFilter += mark;
    return pending;
}

template <typename TBody>
bool THistoryDatabase::InWriteTransaction(TBody &&body) noexcept
{
    try {
        Open(true);
        Exec("BEGIN IMMEDIATE");
        try {
            if (!body()) {
                Exec("ROLLBACK");
                DropFolderIds();
                return false;
            }
            Exec("COMMIT");
            return true;
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        // Opened afresh next time, as after a failed write: a lock or a full
        // disk may pass, and a damaged file is met again, and set aside, by
        // the write the caller falls back on.
        Close();
        return false;
    }
}

bool THistoryDatabase::PendingThere(const TPendingRun &pending)
{
    TStatement there(*this, "SELECT 1 FROM runs WHERE id = ?1 AND measure = ?2 AND filter = ?3");
    there.Bind(1, pending.Id).Bind(2, PendingMeasure).Bind(3, pending.StoredFilter);
    return there.Step();
}

bool THistoryDatabase::WritePending(const TCountBatch &run, TRowChunks rows, TPendingRun &pending) noexcept
{
    std::int64_t id = pending.Id;
    const bool written = InWriteTransaction([&] {
        TFolderChain chain(*this, true);
        if (id == 0)
            id = InsertRun(run, pending.StoredFilter, PendingMeasure, chain);
        else if (!PendingThere(pending))
            return false;
        WriteRows(rows, id, chain);
        return true;
    });
    if (written)
        pending.Id = id;
    return written;
}

bool THistoryDatabase::EndPending(const TCountBatch &run, TRowChunks rows, const TPendingRun &pending,
                                  TCountTime now, const TRetention &retention) noexcept
{
    if (pending.Id == 0)
        return false;
    status_ = {};
    return InWriteTransaction([&] {
        TStatement visible(*this, "UPDATE runs SET measure = ?1, filter = ?2"
                                  " WHERE id = ?3 AND measure = ?4 AND filter = ?5");
        visible.Bind(1, static_cast<std::int64_t>(run.Measure))
            .Bind(2, run.Filter)
            .Bind(3, pending.Id)
            .Bind(4, PendingMeasure)
            .Bind(5, pending.StoredFilter);
        visible.Step();
        if (sqlite3_changes(db_) != 1)
            return false;
        TFolderChain chain(*this, true);
        WriteRows(rows, pending.Id, chain);
        Prune(now, retention);
        return true;
    });
}

void THistoryDatabase::RemovePending(const TPendingRun &pending)
{
    // Only if it is still this writer's: another run may have its id since
    // (a dropped run's id is given again).
    if (!PendingThere(pending))
        return;
    TStatement rows(*this, "DELETE FROM counts WHERE run = ?1");
    rows.Bind(1, pending.Id);
    rows.Step();
    TStatement run(*this, "DELETE FROM runs WHERE id = ?1");
    run.Bind(1, pending.Id);
    run.Step();
}

void THistoryDatabase::DropPending(const TPendingRun &pending) noexcept
{
    if (pending.Id == 0)
        return;
    InWriteTransaction([&] {
        RemovePending(pending);
        return true;
    });
}
