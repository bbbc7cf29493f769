// Tallies and removals on a thread of their own: progress, Cancel between
// entries, a thread that cannot be made, and a walk that stops answering.
#include "ActRefusal.h"
#include "AnalysisCount.h"
#include "EntryGate.h"
#include "FolderCapture.h"
#include "FolderIdentity.h"
#include "FolderScanner.h"
#include "TempTree.h"
#include "TreeJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace {

using namespace std::chrono_literals;

// A stall time no walk of these small trees comes near: it is waited for.
constexpr std::chrono::milliseconds kMoving = 60s;

// Names (files and folders) below a folder, the folder itself left out.
std::int64_t NamesBelow(const std::string &folder)
{
    std::int64_t names = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        ++names;
    return names;
}

// 10 folders of 20 files each, 2 bytes a file.
void MakeVictim(const TempTree &tree)
{
    for (int folder = 0; folder < 10; ++folder)
        for (int file = 0; file < 20; ++file)
            tree.File("top/victim/d" + std::to_string(folder) + "/f" + std::to_string(file), 2);
    tree.File("top/other/kept", 5);
}

TActPlaces Places(const TempTree &tree)
{
    TActPlaces places = CurrentActPlaces();
    places.Home = tree.Path("home");
    return places;
}

TEST(TreeJob, TallyAndRemovalRunOnTheirThreadAndCountAsTheyGo)
{
    TempTree tree;
    MakeVictim(tree);
    const TFolderIdentity victim = Capture(tree.Path("top/victim"));
    auto tally = TTreeJob::StartTally(victim, "*");
    ASSERT_NE(tally, nullptr);
    ASSERT_TRUE(tally->Wait(kMoving));
    EXPECT_EQ(tally->Tally().Files, 200);
    EXPECT_EQ(tally->Tally().Folders, 11);
    EXPECT_EQ(tally->Done(), 200);
    EXPECT_FALSE(tally->Tally().Cancelled);

    auto removal = TTreeJob::StartRemoval(victim, Places(tree));
    ASSERT_NE(removal, nullptr);
    ASSERT_TRUE(removal->Wait(kMoving));
    EXPECT_TRUE(removal->Outcome().Complete());
    EXPECT_EQ(removal->Outcome().Removed, 211);
    EXPECT_EQ(removal->Done(), 211);
    EXPECT_FALSE(std::filesystem::exists(tree.Path("top/victim")));
    EXPECT_TRUE(std::filesystem::exists(tree.Path("top/other/kept")));
}

// Cancel stops between two entries; what it says it removed is what is
// gone, and the cache, told what was done, holds no total that is wrong.
TEST(TreeJob, CancelStopsBetweenEntriesAndTheCacheMatchesWhatIsLeft)
{
    for (const int stopAfter : {0, 1, 57, 150}) {
        SCOPED_TRACE(stopAfter);
        TempTree tree;
        MakeVictim(tree);
        TFolderScanner scanner;
        scanner.Threads = 1;
        TFolderCount before;
        CountFolder(scanner, tree.Root(), true, "*", before, {});
        ASSERT_TRUE(scanner.FolderCache.contains(tree.Path("top/victim/")));

        const TFolderIdentity victim = Capture(tree.Path("top/victim"));
        auto cancelAt = std::make_shared<std::atomic<int>>(0);
        TTreeJob *self = nullptr;
        std::mutex selfMutex;
        std::unique_ptr<TTreeJob> job;
        {
            std::lock_guard lock(selfMutex);
            job = TTreeJob::StartRemoval(victim, Places(tree), {}, [&, cancelAt] {
                std::lock_guard hold(selfMutex);
                if (cancelAt->fetch_add(1) == stopAfter)
                    self->Cancel();
            });
            ASSERT_NE(job, nullptr);
            self = job.get();
        }
        ASSERT_TRUE(job->Wait(kMoving));
        const TRemoveOutcome &outcome = job->Outcome();
        EXPECT_TRUE(outcome.Cancelled);
        EXPECT_FALSE(outcome.Complete());
        EXPECT_TRUE(outcome.NotRemoved.empty());
        // The entry the walk was at when Cancel came was still finished.
        EXPECT_LE(outcome.Removed, stopAfter);
        EXPECT_EQ(job->Done(), outcome.Removed);
        EXPECT_EQ(NamesBelow(tree.Path("top/victim")), 210 - outcome.Removed);

        scanner.FolderRemoved(victim.Path, outcome);
        for (const auto &[key, record] : scanner.FolderCache)
            for (const TDirspan::TFilterSize &total : record.FilterSizes)
                EXPECT_EQ(total.Value, OracleTotal(key.substr(0, key.size() - 1))) << key;
        TFolderCount after;
        CountFolder(scanner, tree.Root(), true, "*", after, {});
        EXPECT_EQ(after.RunningTotal, OracleTotal(tree.Root()));
        for (const TFolderRow &row : after.Rows)
            EXPECT_EQ(row.Total, OracleTotal(row.Path)) << row.Path;
    }
}

TEST(TreeJob, ATallyCancelledSaysItFellShort)
{
    TempTree tree;
    MakeVictim(tree);
    auto gate = std::make_shared<TEntryGate>();
    gate->HoldAt = 30;
    auto job = TTreeJob::StartTally(Capture(tree.Path("top/victim")), "*", {}, [gate] { gate->Pass(); });
    ASSERT_NE(job, nullptr);
    while (gate->Entries.load() <= gate->HoldAt)
        std::this_thread::yield();
    job->Cancel();
    gate->Release();
    ASSERT_TRUE(job->Wait(kMoving));
    EXPECT_TRUE(job->Tally().Cancelled);
    EXPECT_LT(job->Tally().Files, 200);
    EXPECT_EQ(job->Done(), job->Tally().Files);
    EXPECT_EQ(NamesBelow(tree.Path("top/victim")), 210);
}

TEST(TreeJob, NoThreadMeansNothingRuns)
{
    TempTree tree;
    MakeVictim(tree);
    const TThreadFactory refuse = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_EQ(TTreeJob::StartTally(Capture(tree.Path("top/victim")), "*", refuse), nullptr);
    EXPECT_EQ(TTreeJob::StartRemoval(Capture(tree.Path("top/victim")), Places(tree), refuse), nullptr);
    EXPECT_EQ(NamesBelow(tree.Path("top/victim")), 210);
}

// A walk held at one entry, as in a file system that stopped answering:
// the watcher learns it stands still and where, and gives it up without
// waiting; once it can go on, it stops at the next entry.
TEST(TreeJob, AWalkThatStandsStillIsGivenUpOnNotWaitedFor)
{
    TempTree tree;
    MakeVictim(tree);
    auto gate = std::make_shared<TEntryGate>();
    gate->HoldAt = 45;
    auto job = TTreeJob::StartRemoval(Capture(tree.Path("top/victim")), Places(tree), {}, [gate] { gate->Pass(); });
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->Wait(50ms));
    EXPECT_TRUE(job->Stalled(50ms));
    const std::string where = job->Where();
    EXPECT_TRUE(where.starts_with(tree.Path("top/victim/"))) << where;
    EXPECT_TRUE(std::filesystem::exists(where)) << where;
    const int abandoned = TTreeJob::Abandoned();
    job->Abandon();
    EXPECT_EQ(TTreeJob::Abandoned(), abandoned + 1);
    job.reset(); // no wait: the thread is not joined
    const std::int64_t left = NamesBelow(tree.Path("top/victim"));
    gate->Release();
    // The thread lets go of the gate as it ends.
    while (gate.use_count() > 1)
        std::this_thread::sleep_for(1ms);
    // Cancelled by the abandon, it finished at most the entry it was held at.
    EXPECT_GE(NamesBelow(tree.Path("top/victim")), left - 1);
    EXPECT_EQ(gate->Entries.load(), gate->HoldAt + 1);
}

} // namespace
