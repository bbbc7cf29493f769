/*
 * Runs a tree walk on a thread of its own, which the owner can leave behind when the file system
 * stops answering. Start hands the thread the shared state, the walk reports its steps there, and
 * Stalled takes a count that stands still for the stall time as the sign of a hang. The destructor
 * cancels and waits, then joins the thread if it ended and abandons it if not.
 */
#include "TreeJob.h"

#include "StallTime.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> g_abandoned{0};

} // namespace

std::unique_ptr<TTreeJob> TTreeJob::Start(TWork work, const TThreadFactory &factory,
                                          std::function<void()> beforeEntry)
{
    std::unique_ptr<TTreeJob> job(new TTreeJob);
    job->shared_->Progress.BeforeEntry = std::move(beforeEntry);
    // Captures shared_ and not the job, as a detached thread may go on after the job is destroyed.
    std::function<void()> body = [shared = job->shared_, work = std::move(work)] {
        work(*shared);
        {
            // Set under the mutex, so that Wait cannot miss it between its test and its sleep.
            std::lock_guard lock(shared->Mutex);
            shared->Finished = true;
        }
        shared->Ended.notify_all();
    };
    try {
        job->thread_ = factory ? factory(std::move(body)) : std::thread(std::move(body));
    } catch (...) {
        // At the process's thread limit, or out of memory.
        return nullptr;
    }
    if (!job->thread_.joinable())
        return nullptr;
    return job;
}

std::unique_ptr<TTreeJob> TTreeJob::StartTally(const TFolderIdentity &folder, const std::string &filter,
                                               const TThreadFactory &factory, std::function<void()> beforeEntry,
                                               TMeasure measure)
{
    return Start([folder, filter, measure](
                     TShared &shared) { shared.Tally = TallyTree(folder, filter, &shared.Progress, measure); },
                 factory, std::move(beforeEntry));
}

std::unique_ptr<TTreeJob> TTreeJob::StartRemoval(const TFolderIdentity &folder, const TActPlaces &places,
                                                 const TThreadFactory &factory, std::function<void()> beforeEntry)
{
    return Start([folder, places](
                     TShared &shared) { shared.Outcome = RemoveTree(folder, places, &shared.Progress); },
                 factory, std::move(beforeEntry));
}

TTreeJob::~TTreeJob()
{
    if (!thread_.joinable())
        return;
    Cancel();
    if (Wait(kStallTime))
        thread_.join();
    else
        Abandon();
}

bool TTreeJob::Finished() const
{
    std::lock_guard lock(shared_->Mutex);
    return shared_->Finished;
}

bool TTreeJob::Stalled(std::chrono::milliseconds stallTime)
{
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t steps = shared_->Progress.Steps.load(std::memory_order_relaxed);
    // A changed count restarts the clock, so the stall time runs from the last call that saw
    // movement.
    if (steps != lastSteps_) {
        lastSteps_ = steps;
        lastMoved_ = now;
        return false;
    }
    return now - lastMoved_ >= stallTime && !Finished();
}

// With a stall time of 10 s it looks every 1250 ms; below 8 ms the division gives 0, and the floor
// of 1 ms applies.
bool TTreeJob::Wait(std::chrono::milliseconds stallTime)
{
    // Looks at the steps a few times a stall time, so a walk that moves
    // slowly is waited for and one that stands still is not.
    const auto slice = std::max(std::chrono::milliseconds(1), stallTime / 8);
    std::unique_lock lock(shared_->Mutex);
    while (!shared_->Finished) {
        shared_->Ended.wait_for(lock, slice, [&] { return shared_->Finished; });
        if (shared_->Finished)
            break;
        // Stalled may call Finished, which takes this same mutex, so it is released first.
        // Finished is tested again afterwards, as the work may have ended meanwhile.
        lock.unlock();
        const bool stalled = Stalled(stallTime);
        lock.lock();
        if (stalled && !shared_->Finished)
            return false;
    }
    return true;
}

void TTreeJob::Abandon()
{
    Cancel();
    if (!thread_.joinable())
        return;
    if (Finished()) {
        thread_.join();
        return;
    }
    g_abandoned.fetch_add(1, std::memory_order_relaxed);
    thread_.detach();
}

int TTreeJob::Abandoned()
{
    return g_abandoned.load(std::memory_order_relaxed);
}
