#pragma once
#include "CountBatch.h"
#include "HistoryClock.h"
#include "HistoryDatabase.h"
#include "HistoryStatus.h"
#include "Retention.h"
#include "WalkPool.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

// Writes runs' counts to the history on a thread of its own, so that a
// slow disk or another program's lock never holds up a run. Batches are
// written in the order given, one transaction each.
//
// A process at its thread limit (ulimit -u) gets no thread: then each batch
// is written on the thread that submits it, before Submit returns, and the
// history is kept all the same.
class THistoryWriter {
public:
    // onFault, when given, runs on the writer's thread (or the submitting
    // one, when there is none) with the message of the first fault, once
    // for the writer's life; later faults are kept quiet (the same disk is
    // full again and again). threadFactory starts the writer's thread
    // (WalkPool.h); empty: std::thread.
    THistoryWriter(std::string file, THistoryClock clock = SystemNow, TRetention retention = {},
                   std::function<void(const std::string &)> onFault = {}, const TThreadFactory &threadFactory = {});
    // Writes what is queued, then stops.
    ~THistoryWriter();
    THistoryWriter(const THistoryWriter &) = delete;
    THistoryWriter &operator=(const THistoryWriter &) = delete;

    // Queues one run's counts and returns at once. A batch without rows is
    // dropped.
    void Submit(TCountBatch batch);
    // One run's counts as its walk finds them: BeginRun with the run's
    // time, filter, measure and folder, AddRows as many times as rows come,
    // then EndRun with the last rows, which queues the run's end as Submit
    // queues a run. Meanwhile the writer's thread writes the rows as they
    // come, under a run no query sees until its end (THistoryDatabase::
    // WritePending), so that the write at the end is short. The rows are
    // also kept until then: should one of those writes fail, the end writes
    // them all, as Submit would. A run dropped, or begun again before it
    // ended, leaves nothing in the history.
    void BeginRun(TCountBatch run);
    void AddRows(std::vector<TCountRow> rows);
    void EndRun(std::vector<TCountRow> rows);
    void DropRun();
    // Opens the database now, so that a run's write later does not wait
    // for it. A fault here is met again, and reported, by the write.
    void OpenAhead();
    // Waits until everything queued so far is written (or failed).
    void WaitIdle();
    // Deletes the database once what is queued is done; waits for it.
    // False, with a reason, when a file could not be removed.
    bool Forget(std::string &error);
    void SetRetention(const TRetention &retention);

    // The first fault's message, once; nothing afterwards or when none.
    std::optional<std::string> TakeMessage();
    // How the last batch went.
    THistoryStatus LastStatus() const;

    const std::string &File() const noexcept { return file_; }
    // Whether the batches are written on a thread of the writer's own.
    bool HasThread() const noexcept { return thread_.joinable(); }

private:
    struct TForget {};
    struct TOpenAhead {};
    struct TBeginRun {
        TCountBatch Run;
    };
    struct TAddRows {
        std::vector<TCountRow> Rows;
        bool Last = false;
    };
    struct TDropRun {};
    using TTask = std::variant<TCountBatch, TForget, TOpenAhead, TBeginRun, TAddRows, TDropRun>;
    // The run being streamed, on the thread that writes.
    struct TStreamed {
        TCountBatch Run; // its rows are in Chunks, as they came
        std::vector<std::vector<TCountRow>> Chunks;
        TPendingRun Pending;
        std::size_t Written = 0; // Chunks[0, Written) are in the history
        bool Open = false;
        // A write failed: the rest is left to the end, which writes the
        // whole run afresh.
        bool WriteAtEnd = false;
    };

    void Run();
    // Does one task on the connection given, then tells the waiters and,
    // on a first fault, onFault_.
    void Perform(TTask task, std::unique_ptr<THistoryDatabase> &database);
    void Queue(TTask task);
    // Takes a streamed run's task; true once the run has ended and is to be
    // written (EndStreamed).
    bool Stream(TTask &task, THistoryDatabase &database, bool writeAhead);
    // Whether a run's rows wait next in the queue.
    bool RowsQueued() const;
    THistoryStatus EndStreamed(THistoryDatabase &database, TCountTime now, const TRetention &retention);
    void DropStreamed(THistoryDatabase *database) noexcept;

    const std::string file_;
    const THistoryClock clock_;
    const std::function<void(const std::string &)> onFault_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TTask> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::uint64_t forgetsDone_ = 0;
    std::string forgetError_;
    TRetention retention_;
    THistoryStatus last_;
    bool faulted_ = false;                // a fault has been reported
    std::optional<std::string> message_;  // not yet taken
    // Without a thread of its own: the connection, used by one submitting
    // thread at a time.
    std::mutex callerMutex_;
    std::unique_ptr<THistoryDatabase> callerDatabase_;
    TStreamed streamed_; // used by the one thread that writes
    std::thread thread_; // started once the rest is ready; none at the thread limit
};
