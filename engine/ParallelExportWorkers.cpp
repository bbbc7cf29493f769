// The export walk's workers: how they start and end, and the watch that
// gives up a folder whose file system does not answer.
#include "ParallelExportWalk.h"

#include "WalkPool.h"

#include <algorithm>
#include <system_error>

bool TParallelExportWalk::StartWorker()
{
    try {
        const std::size_t index = workers_.size();
        workers_.emplace_back([s = s_, index] { Work(s, index); });
        ++alive_;
        return true;
    } catch (const std::system_error &) {
        // At the thread limit.
        return false;
    }
}

std::chrono::milliseconds TParallelExportWalk::WatchSlice() const
{
    return std::clamp(StallTimeout / 10, std::chrono::milliseconds(10), std::chrono::milliseconds(250));
}

void TParallelExportWalk::StopWorkers()
{
    {
        std::unique_lock lock(s_->Mutex);
        s_->Stop = true;
        s_->Work.notify_all();
        // A worker in a folder that never answers would never be joined.
        while (s_->Watch && !s_->Listing.empty()) {
            s_->Listed.wait_for(lock, WatchSlice());
            GiveUpStalled();
        }
    }
    for (std::thread &worker : workers_)
        if (worker.joinable())
            worker.join();
    workers_.clear();
    alive_ = 0;
}

void TParallelExportWalk::GiveUpStalled()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::size_t> givenUp;
    std::vector<TNode *> &listing = s_->Listing;
    for (std::size_t i = 0; i < listing.size();) {
        TNode *node = listing[i];
        const std::uint64_t beat = node->Beat.load(std::memory_order_relaxed);
        if (!node->Watched || beat != node->SeenBeat) {
            node->Watched = true;
            node->SeenBeat = beat;
            node->QuietSince = now;
        } else if (now - node->QuietSince >= StallTimeout) {
            // From here the worker touches nothing of the walk's but this
            // node, which it frees with the caller and the queue.
            node->State.store(3, std::memory_order_release);
            node->Holders.store(node->InQueue ? 3 : 2, std::memory_order_relaxed);
            if (!node->Opened && node->Parent)
                ChildOpened(node->Parent);
            ++s_->Ahead; // as listed: the caller feeds it
            givenUp.push_back(node->Worker);
            listing.erase(listing.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    for (const std::size_t worker : givenUp) {
        TWalkPool::CountStuck(1);
        workers_[worker].detach(); // never joined: it may never come back
        --alive_;
        StartWorker();
    }
}

void TParallelExportWalk::Drop(TNode *node) noexcept
{
    if (node->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete node;
}

void TParallelExportWalk::Claim(TNode *node)
{
    int waiting = 0;
    if (!s_->Watch && node->State.compare_exchange_strong(waiting, 1, std::memory_order_acq_rel)) {
        List(*s_, node);
        return;
    }
    std::unique_lock lock(s_->Mutex);
    if (!s_->Watch) {
        s_->Listed.wait(lock, [&] { return node->State.load(std::memory_order_acquire) == 2; });
        return;
    }
    // Watched, the caller never lists: a folder that does not answer would
    // hold it. It asks a worker for the folder and watches while it waits.
    while (node->State.load(std::memory_order_acquire) < 2) {
        if (node->State.load(std::memory_order_relaxed) == 0) {
            if (alive_ == 0) {
                // No worker could be had: the caller lists, unwatched.
                s_->Wanted = nullptr;
                node->State.store(1, std::memory_order_relaxed);
                lock.unlock();
                List(*s_, node);
                return;
            }
            if (s_->Wanted != node) {
                s_->Wanted = node;
                s_->Work.notify_all();
            }
        }
        s_->Listed.wait_for(lock, WatchSlice());
        GiveUpStalled();
    }
    // Listed from the queue: no worker may take it again once it is freed.
    if (s_->Wanted == node)
        s_->Wanted = nullptr;
}

