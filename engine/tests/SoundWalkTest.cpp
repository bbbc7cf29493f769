// A walk whose totals can be trusted whatever happens around it: warm equals
// cold, faults are marked, a cancel stops reading, the walk stays inside the
// tree, and a file system that does not answer holds up no later walk.
#include "AnalysisCount.h"
#include "FolderScanner.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

TFolderCount Count(TFolderScanner &scanner, const std::string &folder, const std::string &filter, TMeasure measure,
                   bool useCache = true)
{
    TFolderCount count;
    CountFolder(scanner, folder, useCache, filter, count, {}, measure);
    return count;
}

// What a fresh scanner shows for the folder: the rows and the total.
std::vector<Size> Shown(const TFolderCount &count)
{
    std::vector<Size> shown{count.RunningTotal, count.Loose.Total};
    for (const TFolderRow &row : count.Rows)
        shown.push_back(row.Total);
    return shown;
}

// A tree with files of several links within and across folders, and a
// sparse file, on top of a random scatter.
void AddLinks(const TempTree &tree, const std::vector<std::string> &folders)
{
    tree.File("R/Backup/day1/data", 40000);
    tree.Folder("R/Backup/day2");
    ASSERT_EQ(::link(tree.Path("R/Backup/day1/data").c_str(), tree.Path("R/Backup/day2/data").c_str()), 0);
    ASSERT_EQ(::link(tree.Path("R/Backup/day1/data").c_str(), tree.Path("R/Backup/day1/again").c_str()), 0);
    tree.SparseFile("R/Images/sparse.img", Size(1) << 28);
    for (std::size_t i = 1; i + 1 < folders.size(); i += 3) {
        const std::string from = "R/" + folders[i] + "/linked" + std::to_string(i);
        tree.File(from, 7000 + static_cast<std::int64_t>(i));
        ASSERT_EQ(::link(tree.Path(from).c_str(),
                         tree.Path("R/" + folders[i + 1] + "/linked" + std::to_string(i) + ".jpg").c_str()),
                  0);
    }
}

TEST(SoundWalk, WarmEqualsColdAfterAnySequenceOfRuns)
{
    TempTree tree;
    tree.Folder("R");
    TempTree scatter; // the scatter's relative folders, made under R below
    const std::vector<std::string> folders =
        ScatterTree(scatter, 17, 40, 300, {"Backup", "Images", "a.jpg", "music", "x"});
    std::filesystem::copy(scatter.Root(), tree.Path("R"), std::filesystem::copy_options::recursive);
    AddLinks(tree, folders);
    const std::string root = tree.Path("R");

    for (unsigned threads : {1u, 4u})
        for (TMeasure measure : {TMeasure::FileSize, TMeasure::DiskUsage})
            for (const std::string filter : {"*", "*.jpg;data;?a*"}) {
                const std::string what = std::to_string(threads) + " threads, " +
                                         (measure == TMeasure::DiskUsage ? "size on disk, " : "sizes, ") + filter;
                TFolderScanner warm;
                warm.Threads = threads;
                // The window's moves: a run, a descent into each subfolder,
                // Alt+Up, a Refresh of one, and the run again.
                std::vector<std::string> visits{root};
                for (const TFolderRow &row : Count(warm, root, filter, measure).Rows)
                    visits.insert(visits.end(), {row.Path, root});
                visits.push_back(tree.Path("R/Backup/day1"));
                visits.push_back(tree.Path("R/Backup"));
                visits.push_back(tree.Root());
                visits.push_back(root);
                for (const std::string &folder : visits) {
                    const TFolderCount shown = Count(warm, folder, filter, measure);
                    TFolderScanner cold;
                    cold.Threads = threads;
                    EXPECT_EQ(Shown(shown), Shown(Count(cold, folder, filter, measure, false))) << folder << ", " << what;
                    if (measure == TMeasure::DiskUsage && filter == "*") {
                        EXPECT_EQ(shown.RunningTotal, DuBytes(folder)) << folder << ", " << what;
                    }
                    if (measure == TMeasure::FileSize) {
                        EXPECT_EQ(shown.RunningTotal, OracleTotal(folder, filter)) << folder << ", " << what;
                    }
                }
                warm.ClearFolderCache(filter, measure); // Refresh
                EXPECT_EQ(Count(warm, root, filter, measure).RunningTotal,
                          Count(warm, root, filter, measure).RunningTotal);
            }
}

TEST(SoundWalk, ThreadsThatCannotBeMadeLeaveTheCallerWalking)
{
    TempTree tree;
    const std::vector<std::string> folders = ScatterTree(tree, 3, 30, 200, {"a", "b"});
    const std::int64_t expected = OracleTotal(tree.Root());
    for (int allowed : {0, 1, 3}) {
        TFolderScanner scanner;
        scanner.Threads = 4;
        int made = 0;
        scanner.ThreadFactory = [&](std::function<void()> body) {
            if (made++ >= allowed)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(body));
        };
        EXPECT_EQ(Count(scanner, tree.Root(), "*", TMeasure::FileSize).RunningTotal, expected) << allowed;
        EXPECT_EQ(scanner.GetDirspan(tree.Root(), false, "*"), expected) << allowed;
    }
}

TEST(SoundWalk, AFailureOnAWorkerMarksTheTotal)
{
    TempTree tree;
    tree.File("A/f", 100);
    tree.File("A/deep/g", 5000);
    tree.File("B/h", 7);
    tree.File("loose", 1);
    const std::string failing = tree.Path("A/deep/");
    for (unsigned threads : {1u, 4u})
        for (const bool badAlloc : {false, true}) {
            TFolderScanner scanner;
            scanner.Threads = threads;
            scanner.BeforeListing = [&](const std::string &path) {
                if (path == failing) {
                    if (badAlloc)
                        throw std::bad_alloc();
                    throw std::runtime_error("worker failed");
                }
            };
            const TFolderCount count = Count(scanner, tree.Root(), "*", TMeasure::FileSize);
            for (const TFolderRow &row : count.Rows) {
                // Short, and said to be short: never an unmarked 100.
                EXPECT_EQ(row.Unreadable.Count, row.Path == tree.Path("A") ? 1 : 0) << row.Path;
                if (row.Path == tree.Path("A")) {
                    EXPECT_EQ(row.Unreadable.First.at(0).second, badAlloc ? ENOMEM : EIO);
                }
            }
            EXPECT_EQ(count.UnreadableCount(), 1);
            EXPECT_EQ(count.ErrorCount, 1);
        }
    // A failure while the run's own folder is listed ends the wait too.
    TFolderScanner scanner;
    scanner.BeforeListing = [&](const std::string &path) {
        if (path == tree.Path("A/"))
            throw std::runtime_error("worker failed");
    };
    EXPECT_EQ(Count(scanner, tree.Root(), "*", TMeasure::FileSize).UnreadableCount(), 1);
}

TEST(SoundWalk, CancelKeepsTheLooseFilesAndOpensNoFolderAfterIt)
{
    TempTree tree;
    constexpr int kLoose = 20000;
    for (int i = 0; i < kLoose; ++i)
        tree.File("f" + std::to_string(i), 1);
    ScatterTree(tree, 5, 400, 400, {"a", "b", "c"});
    for (unsigned threads : {1u, 4u}) {
        TFolderScanner scanner;
        scanner.Threads = threads;
        std::atomic<int> openedAfterCancel{0};
        std::atomic<bool> cancelled{false};
        scanner.BeforeListing = [&](const std::string &) {
            if (cancelled)
                ++openedAfterCancel;
        };
        // Cancelled while the run waits for the loose files, or before the
        // first subfolder, whichever comes first.
        TCountHooks hooks;
        const auto cancel = [&] {
            cancelled = true;
            scanner.CancelRequested = true;
        };
        hooks.Waiting = [&](std::size_t what) {
            if (what == TCountHooks::LooseFiles)
                cancel();
        };
        hooks.BeforeSubfolder = [&](std::size_t) { cancel(); };
        TFolderCount count;
        CountFolder(scanner, tree.Root(), false, "*", count, hooks);
        EXPECT_TRUE(count.Cancelled);
        EXPECT_TRUE(count.Loose.Counted);
        EXPECT_GE(count.Loose.Total, kLoose);
        Size expected = count.Loose.Total;
        for (const TFolderRow &row : count.Rows)
            if (row.Counted) {
                EXPECT_EQ(row.Total, OracleTotal(row.Path)) << row.Path;
                expected += row.Total;
            }
        EXPECT_EQ(count.RunningTotal, expected);
        // A worker already past the check may open the folder it holds.
        EXPECT_LE(openedAfterCancel.load(), static_cast<int>(threads)) << threads << " threads";
    }
}

TEST(SoundWalk, CachedSubfolderSurvivesACancelBeforeIt)
{
    TempTree tree;
    tree.File("a/f", 300);
    tree.File("b/f", 200);
    tree.File("loose", 5);
    TFolderScanner scanner;
    // Records a and b; a run's own subfolders are asked about, not recorded,
    // so a count of the root would leave them to be walked again.
    EXPECT_EQ(scanner.GetDirspan(tree.Root(), true, "*"), 505);
    TCountHooks hooks;
    hooks.BeforeSubfolder = [&](std::size_t) { scanner.CancelRequested = true; };
    TFolderCount count;
    CountFolder(scanner, tree.Root(), true, "*", count, hooks);
    EXPECT_TRUE(count.Cancelled);
    // Both subfolders were answered at once, from the cache, however slow
    // the workers are.
    EXPECT_EQ(count.RunningTotal, 505);
}

// Exchanges a folder and a link with renameat2 until told to stop.
class Swapper {
public:
    Swapper(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)), thread_([this] { Run(); }) {}
    ~Swapper()
    {
        stop_ = true;
        thread_.join();
        if (swaps_ % 2) // back as they were
            ::syscall(SYS_renameat2, AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), 2);
    }
    bool Works() const { return works_; }

private:
    void Run()
    {
        while (!stop_) {
            if (::syscall(SYS_renameat2, AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), 2 /* RENAME_EXCHANGE */) != 0)
                works_ = false;
            else
                ++swaps_;
        }
    }
    std::string a_, b_;
    std::atomic<bool> stop_{false}, works_{true};
    long swaps_ = 0;
    std::thread thread_;
};

TEST(SoundWalk, TheWalkNeverLeavesTheTree)
{
    TempTree outside;
    outside.SparseFile("huge", Size(1) << 40);
    TempTree tree;
    tree.File("top/mid/inner/f", 10);
    tree.File("top/g", 20);
    tree.Link(outside.Root(), "top/link");
    tree.Link(outside.Root(), "swapped");
    tree.File("run/f", 30);
    for (unsigned threads : {1u, 4u}) {
        // A folder below the run's folder, and the run's own subfolder.
        for (const auto &[a, b] : {std::pair{"top/mid", "top/link"}, std::pair{"top", "swapped"}}) {
            Swapper swapper(tree.Path(a), tree.Path(b));
            for (int i = 0; i < 150; ++i) {
                TFolderScanner scanner;
                scanner.Threads = threads;
                const TFolderCount count = Count(scanner, tree.Root(), "*", TMeasure::FileSize, false);
                ASSERT_LT(count.RunningTotal, 1000) << a << ", " << threads << " threads, walk " << i;
                if (std::string(a) == "top/mid") { // the folder asked about is followed, as the user named it
                    ASSERT_LT(scanner.GetDirspan(tree.Path("top"), false, "*"), 1000);
                }
            }
            ASSERT_TRUE(swapper.Works());
        }
    }
}

TEST(SoundWalk, TenThousandLevels)
{
    // In memory where there is a tmpfs: removing a chain this deep from a
    // disk takes minutes of journal writes.
    const char *saved = std::getenv("TMPDIR");
    const std::string savedTmp = saved ? saved : "";
    if (::access("/dev/shm", W_OK) == 0)
        ::setenv("TMPDIR", "/dev/shm", 1);
    TempTree tree;
    if (saved)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    constexpr int kDepth = 10000; // "d/" each: 20,000 bytes of path
    tree.Chain("d", kDepth, 1);
    TFolderScanner scanner;
    const TFolderCount count = Count(scanner, tree.Root(), "*", TMeasure::FileSize);
    EXPECT_EQ(count.RunningTotal, kDepth);
    EXPECT_EQ(count.UnreadableCount(), 0);
}

TEST(SoundWalk, AStuckFolderHoldsUpNoLaterWalk)
{
    TempTree tree;
    tree.File("stuck/below/f", 5);
    tree.File("other/f", 9);
    // Shared with the worker, which may still be on its way out of the seam
    // when this test ends: nothing it touches lives on the test's stack.
    struct TGate {
        std::mutex Mutex;
        std::condition_variable Released;
        bool Release = false;
        std::atomic<bool> Entered{false};
    };
    const auto gate = std::make_shared<TGate>();
    {
        TFolderScanner scanner;
        scanner.Threads = 2;
        scanner.BeforeListing = [gate, stuck = tree.Path("stuck/below/")](const std::string &path) {
            if (path != stuck)
                return;
            gate->Entered = true;
            std::unique_lock lock(gate->Mutex);
            gate->Released.wait(lock, [&] { return gate->Release; });
        };
        TCountHooks hooks;
        hooks.Waiting = [&](std::size_t) {
            if (gate->Entered)
                scanner.CancelRequested = true;
        };
        TFolderCount count;
        CountFolder(scanner, tree.Root(), false, "*", count, hooks);
        EXPECT_TRUE(count.Cancelled);
        // The next run, on another folder, gets workers of its own.
        EXPECT_EQ(Count(scanner, tree.Path("other"), "*", TMeasure::FileSize).RunningTotal, 9);
        EXPECT_GT(TWalkPool::StuckWorkers(), 0);
    } // the scanner goes while its worker is still stuck
    {
        std::lock_guard lock(gate->Mutex);
        gate->Release = true;
    }
    gate->Released.notify_all();
    for (int i = 0; i < 500 && TWalkPool::StuckWorkers() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TWalkPool::StuckWorkers(), 0);
}

// A window's walk lets one worker a core in while the processors are busy.
// When those workers sit in a file system that stopped answering, the
// processors idle and the others must still go in: the rest of the tree is
// counted while the stuck folder waits.
TEST(SoundWalk, PacedWorkersGoOnBesideAStuckFolder)
{
    TempTree tree;
    for (int i = 0; i < 21; ++i)
        tree.File("sub" + std::to_string(i) + "/below/f", 1);
    // The first folder below the root that a worker opens never answers
    // until the end of the test.
    struct TGate {
        std::mutex Mutex;
        std::condition_variable Released;
        bool Release = false;
        std::string Stuck;
        std::atomic<bool> Entered{false};
    };
    const auto gate = std::make_shared<TGate>();
    TFolderScanner scanner;
    scanner.Threads = 4;
    scanner.Pacing.BusyWorkers = 1;
    // Busy while the workers walk; idle once the one let in is stuck.
    scanner.Pacing.ProcessorShare = [gate]() -> std::optional<double> { return gate->Entered ? 0.1 : 0.99; };
    scanner.BeforeListing = [gate, root = tree.Root() + "/"](const std::string &path) {
        if (path == root || gate->Entered.exchange(true))
            return;
        std::unique_lock lock(gate->Mutex);
        gate->Stuck = path;
        gate->Released.wait(lock, [&] { return gate->Release; });
    };
    TFolderWalk walk = scanner.StartFolderWalk(tree.Root(), false, "*", TMeasure::FileSize);
    while (!walk.WaitListed(TFolderScanner::WaitSlice)) {
    }
    const std::vector<std::string> folders = walk.Folders();
    ASSERT_EQ(folders.size(), 21u);
    while (!gate->Entered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string stuck;
    {
        std::lock_guard lock(gate->Mutex);
        stuck = gate->Stuck;
    }
    int counted = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (stuck.starts_with(folders[i] + "/"))
            continue;
        bool done = false;
        while (!(done = walk.WaitFolder(i, TFolderScanner::WaitSlice)) && std::chrono::steady_clock::now() < giveUp) {
        }
        counted += done && walk.FolderAnswer(i).Complete ? 1 : 0;
    }
    {
        std::lock_guard lock(gate->Mutex);
        gate->Release = true;
    }
    gate->Released.notify_all();
    EXPECT_EQ(counted, 20) << "stuck in " << stuck;
}

} // namespace
