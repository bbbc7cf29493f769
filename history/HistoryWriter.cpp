#include "HistoryWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <pthread.h>
#include <utility>

TCountTime SystemNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

// A run's rows that do not fit in memory cost the run its count, not the
// program: this may be the writer's own thread.
THistoryStatus OutOfMemory()
{
    return {THistoryStatus::TFault::Other, "Count history not saved: out of memory"};
}

} // namespace

THistoryWriter::THistoryWriter(std::string file, THistoryClock clock, TRetention retention,
                               std::function<void(const std::string &)> onFault, const TThreadFactory &threadFactory)
    : file_(std::move(file)), clock_(std::move(clock)), onFault_(std::move(onFault)), retention_(retention)
{
    try {
        std::function<void()> body = [this] { Run(); };
        thread_ = threadFactory ? threadFactory(std::move(body)) : std::thread(std::move(body));
    } catch (...) {
        // At the thread limit, or out of memory: each batch is written as it
        // is submitted. A count kept late is better than none, and an
        // exception here would end a run that has its totals.
    }
}

THistoryWriter::~THistoryWriter()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void THistoryWriter::Queue(TTask task)
{
    if (!thread_.joinable()) {
        std::lock_guard caller(callerMutex_);
        Perform(std::move(task), callerDatabase_);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(task));
    }
    changed_.notify_all();
}

void THistoryWriter::Submit(TCountBatch batch)
{
    if (!batch.Rows.empty())
        Queue(std::move(batch));
}

void THistoryWriter::BeginRun(TCountBatch run)
{
    Queue(TBeginRun{std::move(run)});
}

void THistoryWriter::AddRows(std::vector<TCountRow> rows)
{
    if (!rows.empty())
        Queue(TAddRows{std::move(rows), false});
}

void THistoryWriter::EndRun(std::vector<TCountRow> rows)
{
    Queue(TAddRows{std::move(rows), true});
}

void THistoryWriter::DropRun()
{
    Queue(TDropRun{});
}

void THistoryWriter::DropStreamed(THistoryDatabase *database) noexcept
{
    if (database)
        database->DropPending(streamed_.Pending);
    streamed_ = {};
}

bool THistoryWriter::Stream(TTask &task, THistoryDatabase &database, bool writeAhead)
{
    if (auto *begin = std::get_if<TBeginRun>(&task)) {
        DropStreamed(&database);
        streamed_.Run = std::move(begin->Run);
        streamed_.Pending = THistoryDatabase::NewPendingRun(streamed_.Run.Filter);
        streamed_.Open = true;
        // Without a thread of its own, writing now would hold up the walk's
        // worker that hands the rows in: the end writes them all instead.
        streamed_.WriteAtEnd = !writeAhead;
        return false;
    }
    if (std::holds_alternative<TDropRun>(task)) {
        DropStreamed(&database);
        return false;
    }
    auto &add = std::get<TAddRows>(task);
    if (!streamed_.Open)
        return false; // never begun, or ended already
    if (!add.Rows.empty())
        streamed_.Chunks.push_back(std::move(add.Rows));
    if (add.Last) {
        streamed_.Open = false;
        return true;
    }
    // Rows that came in while the last write went on are written together,
    // in one transaction.
    if (!streamed_.WriteAtEnd && !RowsQueued()) {
        // One failure, a lock held by another program say, is waited for
        // once, at the end, not once for every chunk.
        const TRowChunks unwritten = TRowChunks(streamed_.Chunks).subspan(streamed_.Written);
        if (database.WritePending(streamed_.Run, unwritten, streamed_.Pending))
            streamed_.Written = streamed_.Chunks.size();
        else
            streamed_.WriteAtEnd = true;
    }
    return false;
}

bool THistoryWriter::RowsQueued() const
{
    std::lock_guard lock(mutex_);
    return !queue_.empty() && std::holds_alternative<TAddRows>(queue_.front());
}

THistoryStatus THistoryWriter::EndStreamed(THistoryDatabase &database, TCountTime now, const TRetention &retention)
{
    THistoryStatus status;
    const TRowChunks unwritten = TRowChunks(streamed_.Chunks).subspan(streamed_.Written);
    if (streamed_.WriteAtEnd || !database.EndPending(streamed_.Run, unwritten, streamed_.Pending, now, retention)) {
        // The run is written whole, as a submitted one is, and what was
        // written ahead goes in the same transaction: a lock that failed the
        // end is waited for once more, not twice.
        for (std::vector<TCountRow> &chunk : streamed_.Chunks)
            streamed_.Run.Rows.insert(streamed_.Run.Rows.end(), std::make_move_iterator(chunk.begin()),
                                      std::make_move_iterator(chunk.end()));
        streamed_.Chunks.clear();
        if (!streamed_.Run.Rows.empty())
            status = database.Write(streamed_.Run, now, retention, &streamed_.Pending);
        else
            database.DropPending(streamed_.Pending);
    }
    streamed_ = {};
    return status;
}

void THistoryWriter::OpenAhead()
{
    // Without a thread, opening now would only hold up the caller sooner:
    // the write opens the file.
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(TOpenAhead{});
    }
    changed_.notify_all();
}

void THistoryWriter::WaitIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool THistoryWriter::Forget(std::string &error)
{
    if (!thread_.joinable()) {
        std::lock_guard caller(callerMutex_);
        Perform(TForget{}, callerDatabase_);
        std::lock_guard lock(mutex_);
        error = forgetError_;
        return error.empty();
    }
    std::unique_lock lock(mutex_);
    const std::uint64_t target = forgetsDone_ + 1 + static_cast<std::uint64_t>(std::count_if(
                                                        queue_.begin(), queue_.end(), [](const TTask &task) {
                                                            return std::holds_alternative<TForget>(task);
                                                        }));
    queue_.emplace_back(TForget{});
    changed_.notify_all();
    changed_.wait(lock, [&] { return forgetsDone_ >= target; });
    error = forgetError_;
    return error.empty();
}

void THistoryWriter::SetRetention(const TRetention &retention)
{
    std::lock_guard lock(mutex_);
    retention_ = retention;
}

std::optional<std::string> THistoryWriter::TakeMessage()
{
    std::lock_guard lock(mutex_);
    return std::exchange(message_, std::nullopt);
}

THistoryStatus THistoryWriter::LastStatus() const
{
    std::lock_guard lock(mutex_);
    return last_;
}

void THistoryWriter::Run()
{
    // Named, so that a look at the program's threads (top -H, a profile)
    // tells its time from the walk's.
    pthread_setname_np(pthread_self(), "count history");
    // The connection lives and dies on this thread.
    std::unique_ptr<THistoryDatabase> database;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            // Stopping, with nothing left to write: a run that never ended
            // leaves nothing behind.
            if (streamed_.Open && database)
                database->DropPending(streamed_.Pending);
            return;
        }
        TTask task = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        Perform(std::move(task), database);
        lock.lock();
    }
}

void THistoryWriter::Perform(TTask task, std::unique_ptr<THistoryDatabase> &database)
{
    TRetention retention;
    {
        std::lock_guard lock(mutex_);
        busy_ = true;
        retention = retention_;
    }
    if (!database)
        database = std::make_unique<THistoryDatabase>(file_);

    THistoryStatus status;
    std::string forgetError;
    const bool forget = std::holds_alternative<TForget>(task);
    const bool streamed = std::holds_alternative<TBeginRun>(task) || std::holds_alternative<TAddRows>(task) ||
                          std::holds_alternative<TDropRun>(task);
    if (streamed) {
        bool ended = false;
        try {
            ended = Stream(task, *database, thread_.joinable());
            if (ended)
                status = EndStreamed(*database, clock_(), retention);
        } catch (const std::bad_alloc &) {
            DropStreamed(database.get());
            ended = true;
            status = OutOfMemory();
        }
        if (!ended) {
            {
                std::lock_guard lock(mutex_);
                busy_ = false;
            }
            changed_.notify_all();
            return;
        }
    } else if (forget) {
        // A fresh connection next time, to a new file; a run under way is
        // written whole at its end, into that file.
        database.reset();
        streamed_.Pending = {};
        streamed_.WriteAtEnd = true;
        if (!THistoryDatabase::Forget(file_))
            forgetError = std::strerror(errno);
    } else if (std::holds_alternative<TOpenAhead>(task)) {
        database->OpenAhead();
    } else {
        try {
            status = database->Write(std::get<TCountBatch>(task), clock_(), retention);
        } catch (const std::bad_alloc &) {
            status = OutOfMemory(); // rolled back
        }
    }

    bool report = false;
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        if (forget) {
            ++forgetsDone_;
            forgetError_ = forgetError;
        } else if (!std::holds_alternative<TOpenAhead>(task)) {
            last_ = status;
            if (!status.Ok() && !faulted_) {
                faulted_ = true;
                message_ = status.Message;
                report = true;
            }
        }
    }
    changed_.notify_all();
    if (report && onFault_)
        onFault_(status.Message);
}
