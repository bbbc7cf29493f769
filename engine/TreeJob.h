#pragma once
#include "RemoveTree.h"
#include "WalkPool.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A tally or a removal (RemoveTree.h) on a thread of its own, so that the
// thread that asked for it (a window) goes on answering: it reads the
// progress, may cancel, and gives up on a walk that stopped moving (a file
// system that does not answer) instead of waiting for it.
//
// What the walk shares with its thread is owned by both: a job given up on
// may be destroyed while its thread still waits in the kernel.
class TTreeJob {
public:
    // Null when no thread could be made (the factory threw): nothing ran.
    // beforeEntry: the test seam of TTreeProgress. A tally counts under the
    // measure the window shows (TallyTree).
    static std::unique_ptr<TTreeJob> StartTally(const TFolderIdentity &folder, const std::string &filter,
                                                const TThreadFactory &factory = {},
                                                std::function<void()> beforeEntry = {},
                                                TMeasure measure = TMeasure::FileSize);
    static std::unique_ptr<TTreeJob> StartRemoval(const TFolderIdentity &folder, const TActPlaces &places,
                                                  const TThreadFactory &factory = {},
                                                  std::function<void()> beforeEntry = {});

    // Cancels, waits for a walk that still moves to stop between two
    // entries, and gives up on one that has stood still for the stall time.
    ~TTreeJob();
    TTreeJob(const TTreeJob &) = delete;
    TTreeJob &operator=(const TTreeJob &) = delete;

    std::int64_t Done() const { return shared_->Progress.Done.load(std::memory_order_relaxed); }
    std::string Where() const { return shared_->Progress.Where(); }
    void Cancel() { shared_->Progress.Cancel = true; }
    bool Cancelling() const { return shared_->Progress.Cancel.load(); }
    bool Finished() const;

    // For the one thread that watches: whether the walk has not moved on
    // for stallTime, as seen across this call's calls. Each call looks once.
    bool Stalled(std::chrono::milliseconds stallTime);
    // Waits until the walk has finished, or has stood still for stallTime;
    // true when it finished.
    bool Wait(std::chrono::milliseconds stallTime);
    // Leaves the thread to end on its own, never joined; the job stops at
    // its next entry if the file system ever answers.
    void Abandon();

    // What the walk found or did; once Finished().
    const TTreeTally &Tally() const { return shared_->Tally; }
    const TRemoveOutcome &Outcome() const { return shared_->Outcome; }

    // Threads given up on in this process, still waiting or not.
    static int Abandoned();

private:
    struct TShared {
        TTreeProgress Progress;
        TTreeTally Tally;
        TRemoveOutcome Outcome;
        mutable std::mutex Mutex;
        std::condition_variable Ended;
        bool Finished = false;
    };
    using TWork = std::function<void(TShared &)>;
    static std::unique_ptr<TTreeJob> Start(TWork work, const TThreadFactory &factory,
                                           std::function<void()> beforeEntry);
    TTreeJob() = default;

    std::shared_ptr<TShared> shared_ = std::make_shared<TShared>();
    std::thread thread_;
    std::chrono::milliseconds stallTime_{0};
    // The watcher's view of the steps.
    std::uint64_t lastSteps_ = 0;
    std::chrono::steady_clock::time_point lastMoved_ = std::chrono::steady_clock::now();
};
