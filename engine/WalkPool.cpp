#include "WalkPool.h"

#include "RoutineTrail.h"
#include "WalkJob.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kWorkerNiceness = 4;

} // namespace

TWalkPool::TWalkPool(unsigned threads)
{
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(); });
}

TWalkPool::~TWalkPool()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void TWalkPool::Push(TWalkNode *const *nodes, std::size_t count)
{
    if (count == 0)
        return;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = count; i-- > 0;)
            stack_.push_back(nodes[i]);
    }
    if (count == 1)
        wake_.notify_one();
    else
        wake_.notify_all();
}

void TWalkPool::Run() noexcept
{
    Trail::MuteThisThread();
    // A little below the caller's priority: with more workers than cores the
    // thread that waits for them (a window handling its events) must still
    // get a core the moment it wakes. When nothing else runs the workers
    // lose nothing by it.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice + kWorkerNiceness);
    TWalkBuffers buffers;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !stack_.empty(); });
        if (stack_.empty())
            return; // quitting, and nothing is left to finish
        TWalkNode *node = stack_.back();
        stack_.pop_back();
        lock.unlock();
        TWalkJob::Process(node, buffers);
        lock.lock();
    }
}
