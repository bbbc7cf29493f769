#include "WalkPool.h"

#include "RoutineTrail.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kWorkerNiceness = 4;

std::atomic<int> g_stuckWorkers{0};

} // namespace

TWalkPool::TWalkPool(unsigned threads, TProcess process, const TThreadFactory &factory)
    : state_(std::make_shared<TState>())
{
    state_->Process = process;
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            std::function<void()> body = [state = state_] { Run(state); };
            workers_.push_back(factory ? factory(std::move(body)) : std::thread(std::move(body)));
        } catch (...) {
            // The process is at its thread limit, or out of memory: walk
            // with the threads there are.
            break;
        }
    }
    threads_ = static_cast<unsigned>(workers_.size());
}

TWalkPool::~TWalkPool()
{
    {
        std::lock_guard lock(state_->Mutex);
        state_->Quit = true;
    }
    state_->Wake.notify_all();
    for (std::thread &worker : workers_) {
        if (!worker.joinable())
            continue;
        // The last job may be freed by one of the pool's own workers.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
}

void TWalkPool::Abandon() noexcept
{
    {
        std::lock_guard lock(state_->Mutex);
        state_->Quit = true;
        state_->Abandoned = true;
    }
    state_->Wake.notify_all();
    for (std::thread &worker : workers_) {
        if (worker.joinable()) {
            g_stuckWorkers.fetch_add(1, std::memory_order_relaxed);
            worker.detach();
        }
    }
}

int TWalkPool::StuckWorkers() noexcept
{
    return g_stuckWorkers.load(std::memory_order_relaxed);
}

bool TWalkPool::Busy() const
{
    std::lock_guard lock(state_->Mutex);
    return state_->Running > 0 || !state_->Stack.empty();
}

void TWalkPool::Push(TWalkNode *const *nodes, std::size_t count)
{
    if (count == 0)
        return;
    {
        std::lock_guard lock(state_->Mutex);
        state_->Stack.reserve(state_->Stack.size() + count); // the only step that can fail
        for (std::size_t i = count; i-- > 0;)
            state_->Stack.push_back(nodes[i]);
    }
    if (count == 1)
        state_->Wake.notify_one();
    else
        state_->Wake.notify_all();
}

bool TWalkPool::HelpOnce()
{
    TWalkNode *node;
    {
        std::lock_guard lock(state_->Mutex);
        if (state_->Stack.empty())
            return false;
        node = state_->Stack.back();
        state_->Stack.pop_back();
    }
    if (!helperBuffers_)
        helperBuffers_ = std::make_unique<TWalkBuffers>();
    state_->Process(node, *helperBuffers_);
    return true;
}

void TWalkPool::Run(std::shared_ptr<TState> state) noexcept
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
    std::unique_ptr<TWalkBuffers> buffers;
    try {
        buffers = std::make_unique<TWalkBuffers>();
    } catch (...) {
        // No memory for a worker: the others, or the caller, walk.
        std::lock_guard lock(state->Mutex);
        if (state->Abandoned)
            g_stuckWorkers.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    std::unique_lock lock(state->Mutex);
    for (;;) {
        state->Wake.wait(lock, [&] { return state->Quit || !state->Stack.empty(); });
        if (state->Stack.empty())
            break; // quitting, and nothing is left to finish
        TWalkNode *node = state->Stack.back();
        state->Stack.pop_back();
        ++state->Running;
        lock.unlock();
        state->Process(node, *buffers);
        lock.lock();
        --state->Running;
    }
    if (state->Abandoned)
        g_stuckWorkers.fetch_sub(1, std::memory_order_relaxed);
}
