#pragma once
#include "ProcessorShare.h"
#include "WalkBuffers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct TWalkNode;

// Starts one worker thread; throws when none can be made. A seam, so that
// tests can refuse threads the way a process at its limit does.
using TThreadFactory = std::function<std::thread(std::function<void()>)>;

// How hard a pool's workers press on the processors.
struct TWorkerPacing {
    // How far below the caller's priority the workers run, as nice(1)
    // counts: with more workers than cores, the thread that waits for them
    // (a window handling its events) must still get a core the moment it
    // wakes.
    int Niceness = 4;
    // When not 0, only this many workers are inside a folder at once while
    // the processors are busy; more join in while they idle, that is while
    // the walk waits on the disk, up to all the threads (WorkersInFlight).
    unsigned BusyWorkers = 0;
    // Test seam: the processors' share the process used lately, nothing
    // when it is too soon to tell. Empty: measured (TProcessorShare).
    std::function<std::optional<double>()> ProcessorShare;

    bool SameAs(const TWorkerPacing &other) const noexcept
    {
        return Niceness == other.Niceness && BusyWorkers == other.BusyWorkers &&
               static_cast<bool>(ProcessorShare) == static_cast<bool>(other.ProcessorShare);
    }
};

// Worker threads sharing one stack of folders to walk. The stack is last
// in, first out: a worker takes the folder found last, so a walk goes deep
// before it goes wide, keeps few folders waiting, and finishes the first of
// a caller's folders first while the other workers run ahead.
//
// The pool knows nothing of what a folder is: each node is handed to the
// process routine it was made with.
class TWalkPool {
public:
    using TProcess = void (*)(TWalkNode *, TWalkBuffers &) noexcept;
    // Settles a folder a worker is stuck in, on the watcher's thread, while
    // the worker may still come back to it (see GiveUpStalled).
    using TGiveUp = void (*)(TWalkNode *) noexcept;

    // Runs with as many of the threads as could be made, none included: a
    // caller then walks on its own thread through HelpOnce.
    TWalkPool(unsigned threads, TProcess process, const TThreadFactory &factory = {}, TWorkerPacing pacing = {},
              TGiveUp giveUp = nullptr);
    // Lets the workers finish every folder still on the stack, then joins
    // them (stop the jobs first so that this is quick) — unless the pool was
    // abandoned, whose workers end on their own.
    ~TWalkPool();
    TWalkPool(const TWalkPool &) = delete;
    TWalkPool &operator=(const TWalkPool &) = delete;

    unsigned Threads() const noexcept { return threads_; }
    const TWorkerPacing &Pacing() const noexcept { return state_->Pacing; }
    // Whether any worker is inside a folder now, or any folder waits.
    bool Busy() const;

    // nodes[0] is taken first, then nodes[1]... so that one worker alone
    // walks folders in the order they were listed. Pushes all or, when
    // memory runs out, none (and throws).
    void Push(TWalkNode *const *nodes, std::size_t count);
    void Push(TWalkNode *node) { Push(&node, 1); }

    // Walks one waiting folder on the caller's thread; false when none
    // waits. For a pool that got no thread of its own.
    bool HelpOnce();

    // Lets the workers go: they finish what they are in (a folder on a file
    // system that does not answer may keep one for ever), drop nothing that
    // is queued, and end without anyone waiting for them.
    void Abandon() noexcept;

    // Worker threads of abandoned pools that have not ended yet, and
    // workers given up, in the whole process: a program with some must not
    // wait for them at exit.
    static int StuckWorkers() noexcept;
    // Counts in StuckWorkers a thread of another kind left in a file system
    // that does not answer (change 1), and one back from it (-1).
    static void CountStuck(int change) noexcept;

    // The watch, run by a caller while it waits: each worker that has been
    // in one folder for limit without an answer from the file system (a
    // hung FUSE or network mount) has that folder handed to the give-up
    // routine, is left to come back on its own, never joined, and ends when
    // it does; a fresh worker takes its place. Gives how many were given up.
    // The workers pay nothing for it but a counter they move.
    int GiveUpStalled(std::chrono::steady_clock::duration limit);

private:
    // One worker as the watch sees it.
    struct TWorker {
        std::shared_ptr<TWalkBuffers> Buffers;
        std::size_t Thread = 0; // in workers_
        TWalkNode *SeenNode = nullptr;
        std::uint64_t SeenBeat = 0;
        std::chrono::steady_clock::time_point QuietSince;
    };
    struct TState {
        std::mutex Mutex;
        std::condition_variable Wake;
        std::vector<TWalkNode *> Stack;
        bool Quit = false;
        bool Abandoned = false;
        unsigned Running = 0; // workers inside a node
        TProcess Process;
        TWorkerPacing Pacing;
        unsigned Threads = 0; // asked for
        unsigned Allowed = 0; // workers that may be inside a node now
        unsigned Watching = 0; // workers held back, waiting with a timeout
        TProcessorShare Measured;
        TGiveUp GiveUp = nullptr;
        std::mutex Claims;             // held while the watch looks and gives up
        std::vector<TWorker> Workers;  // under Claims: the workers not given up
    };
    static void Run(std::shared_ptr<TState> state, std::shared_ptr<TWalkBuffers> buffers) noexcept;
    // Starts one more worker; false when no thread or memory could be had.
    bool StartWorker() noexcept;
    // Sets how many workers may be inside a node, from how busy the
    // processors were lately. With the lock held.
    static void Pace(TState &state);

    std::shared_ptr<TState> state_;
    std::vector<std::thread> workers_; // a given-up worker's is left detached
    unsigned threads_ = 0;
    TThreadFactory factory_;
    std::unique_ptr<TWalkBuffers> helperBuffers_;
};
