#include "WalkPool.h"

#include "RoutineTrail.h"
#include "WalkThreads.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::atomic<int> g_stuckWorkers{0};

constexpr std::chrono::nanoseconds kPaceEvery{TProcessorShare::IntervalNs};

} // namespace

TWalkPool::TWalkPool(unsigned threads, TProcess process, const TThreadFactory &factory, TWorkerPacing pacing,
                     TGiveUp giveUp)
    : state_(std::make_shared<TState>()), factory_(factory)
{
    state_->Process = process;
    state_->GiveUp = giveUp;
    state_->Threads = threads;
    state_->Allowed = pacing.BusyWorkers ? pacing.BusyWorkers : UINT_MAX;
    state_->Pacing = std::move(pacing);
    try {
        workers_.reserve(threads);
        state_->Workers.reserve(threads);
    } catch (...) {
        threads = 0; // no memory: the caller walks
    }
    // The process may be at its thread limit, or out of memory: the walk
    // goes on with the threads there are.
    for (unsigned i = 0; i < threads && StartWorker(); ++i) {
    }
    threads_ = static_cast<unsigned>(workers_.size());
}

bool TWalkPool::StartWorker() noexcept
{
    try {
        auto buffers = std::make_shared<TWalkBuffers>();
        buffers->Watch.Claims = &state_->Claims;
        std::function<void()> body = [state = state_, buffers] { Run(state, buffers); };
        workers_.push_back(factory_ ? factory_(std::move(body)) : std::thread(std::move(body)));
        std::lock_guard claims(state_->Claims);
        state_->Workers.push_back({std::move(buffers), workers_.size() - 1, nullptr, 0, {}});
        return true;
    } catch (...) {
        return false;
    }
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

void TWalkPool::CountStuck(int change) noexcept
{
    g_stuckWorkers.fetch_add(change, std::memory_order_relaxed);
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
    std::size_t wake;
    {
        std::lock_guard lock(state_->Mutex);
        state_->Stack.reserve(state_->Stack.size() + count); // the only step that can fail
        for (std::size_t i = count; i-- > 0;)
            state_->Stack.push_back(nodes[i]);
        // Paced, waking workers that may not go in only sends them back
        // to sleep, a switch each.
        if (state_->Running < state_->Allowed)
            wake = std::min<std::size_t>(count, state_->Allowed - state_->Running);
        else
            wake = state_->Watching == 0 ? 1 : 0; // one waits timed, to pace again if nobody comes out

    }
    if (count == 1 || wake < count)
        for (std::size_t i = 0; i < wake; ++i)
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

void TWalkPool::Run(std::shared_ptr<TState> state, std::shared_ptr<TWalkBuffers> buffers) noexcept
{
    Trail::MuteThisThread();
    // When nothing else runs the workers lose nothing by a lower priority.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && state->Pacing.Niceness > 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice + state->Pacing.Niceness);
    std::unique_lock lock(state->Mutex);
    for (;;) {
        // Quitting, the workers finish the stack whatever the pacing.
        while (!state->Quit && (state->Stack.empty() || state->Running >= state->Allowed)) {
            if (state->Stack.empty()) {
                state->Wake.wait(lock);
            } else {
                ++state->Watching;
                const std::cv_status status = state->Wake.wait_for(lock, kPaceEvery);
                --state->Watching;
                // Held back while the workers inside may never come out (a
                // file system that stopped answering): their folders cost
                // the processors nothing, and the pacing lets more in.
                if (status == std::cv_status::timeout)
                    Pace(*state);
            }
        }
        if (state->Stack.empty())
            break; // quitting, and nothing is left to finish
        TWalkNode *node = state->Stack.back();
        state->Stack.pop_back();
        ++state->Running;
        lock.unlock();
        state->Process(node, *buffers);
        lock.lock();
        if (buffers->Watch.GivenUp) {
            // Back from a folder that was given up: another worker has
            // taken this one's place, and it no longer counts as running.
            g_stuckWorkers.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
        --state->Running;
        if (state->Pacing.BusyWorkers)
            Pace(*state);
    }
    if (state->Abandoned)
        g_stuckWorkers.fetch_sub(1, std::memory_order_relaxed);
}

int TWalkPool::GiveUpStalled(std::chrono::steady_clock::duration limit)
{
    if (!state_->GiveUp)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::size_t> givenUp;
    {
        std::lock_guard claims(state_->Claims);
        for (std::size_t i = 0; i < state_->Workers.size();) {
            TWorker &worker = state_->Workers[i];
            TWorkerWatch &watch = worker.Buffers->Watch;
            TWalkNode *node = watch.Node.load(std::memory_order_acquire);
            const std::uint64_t beat = watch.Beat.load(std::memory_order_relaxed);
            if (!node || node != worker.SeenNode || beat != worker.SeenBeat) {
                worker.SeenNode = node;
                worker.SeenBeat = beat;
                worker.QuietSince = now;
            } else if (now - worker.QuietSince >= limit &&
                       watch.Node.compare_exchange_strong(node, TWorkerWatch::Claimed(), std::memory_order_acq_rel)) {
                // The worker cannot leave the folder before this is done.
                // It no longer counts as one of the pool's: neither the
                // pacing nor an owner asking whether the pool is busy waits
                // for it.
                g_stuckWorkers.fetch_add(1, std::memory_order_relaxed);
                {
                    std::lock_guard lock(state_->Mutex);
                    --state_->Running;
                }
                state_->Wake.notify_one();
                state_->GiveUp(node);
                givenUp.push_back(worker.Thread);
                state_->Workers.erase(state_->Workers.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }
    for (const std::size_t thread : givenUp) {
        // Never joined: it may never come back.
        workers_[thread].detach();
        StartWorker();
    }
    return static_cast<int>(givenUp.size());
}

void TWalkPool::Pace(TState &state)
{
    const std::optional<double> share =
        state.Pacing.ProcessorShare ? state.Pacing.ProcessorShare() : state.Measured.Sample();
    if (!share)
        return;
    const unsigned allowed = WorkersInFlight(state.Allowed, state.Pacing.BusyWorkers, state.Threads, *share);
    if (allowed > state.Allowed)
        state.Wake.notify_all();
    state.Allowed = allowed;
}
