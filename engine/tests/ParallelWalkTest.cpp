// The workers must leave exactly what one thread walking in listing order
// leaves: the same totals and the same cache, whatever the thread count.
#include "AnalysisCount.h"
#include "AsNobody.h"
#include "FolderScanner.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const std::vector<std::string> kNames = {"plain", "with space", "new\nline", ".hidden", "bad-\xFF\xFE", "x.jpg",
                                         "Y.GIF", "z.gif", "star*", "caf\xC3\xA9"};

void MakeTree(const TempTree &tree, unsigned seed)
{
    const std::vector<std::string> folders = ScatterTree(tree, seed, 120, 600, kNames);
    tree.Link(folders[5], "link-to-folder");
    tree.Link("..", folders[7] + "/loop");
    tree.Link("/nowhere", folders[9] + "/dangling.jpg");
    // A chain deep enough that its folders finish long after their parent
    // was listed.
    std::string chain = folders[3];
    for (int i = 0; i < 60; ++i) {
        chain += "/c";
        tree.File(chain + "/f.jpg", i);
    }
}

// The cache as text, so that a difference shows as one readable diff.
std::string Dump(const TFolderScanner &scanner)
{
    std::ostringstream out;
    for (const auto &[path, record] : scanner.FolderCache) {
        out << path << ':';
        for (const TDirspan::TFilterSize &size : record.FilterSizes)
            out << ' ' << size.Filter << '=' << size.Value;
        out << '\n';
    }
    return out.str();
}

// What a user does in a session: a look deep inside first, then runs over
// the whole folder under two filters, the first again answered from the
// cache, then a Refresh of one filter.
std::string Session(const std::string &root, unsigned threads, TWorkerPacing pacing = {})
{
    TFolderScanner scanner;
    scanner.Threads = threads;
    scanner.Pacing = std::move(pacing);
    std::ostringstream out;
    const std::vector<std::string> folders = scanner.GetFolders(root);
    if (!folders.empty())
        out << scanner.GetDirspan(folders.back(), true, "*") << '\n';
    for (const std::string filter : {"*.jpg;*.gif;?a*", "*", "*.jpg;*.gif;?a*"}) {
        TFolderCount count;
        CountFolder(scanner, root, true, filter, count, {});
        out << filter << ": " << count.Loose.Total << ' ' << count.Loose.Files << ' ' << count.RunningTotal;
        for (const TFolderRow &row : count.Rows)
            out << ' ' << row.Total;
        out << '\n';
    }
    scanner.ClearFolderCache("*");
    out << scanner.GetDirspan(root, true, "*") << ' ' << scanner.GetDirspan(root, false, "*.jpg") << '\n';
    return out.str() + Dump(scanner);
}

TEST(ParallelWalk, SameTotalsAndCacheAsOneThread)
{
    for (unsigned seed : {1u, 2u}) {
        TempTree tree;
        MakeTree(tree, seed);
        const std::string expected = Session(tree.Root(), 1);
        for (unsigned threads : {2u, 3u, 8u})
            EXPECT_EQ(Session(tree.Root(), threads), expected) << threads << " threads, tree " << seed;
    }
}

// Workers held back while the processors are busy and let in while they
// idle: the seam says idle and busy in turn, so the number in flight keeps
// changing while folders are walked.
TEST(ParallelWalk, PacedWorkersLeaveTheSameTotals)
{
    TempTree tree;
    MakeTree(tree, 3);
    const std::string expected = Session(tree.Root(), 1);
    for (const unsigned busy : {1u, 2u}) {
        auto turn = std::make_shared<std::atomic<unsigned>>(0);
        TWorkerPacing pacing;
        pacing.BusyWorkers = busy;
        pacing.ProcessorShare = [turn]() -> std::optional<double> { return (turn->fetch_add(1) / 3) % 2 ? 0.95 : 0.1; };
        EXPECT_EQ(Session(tree.Root(), 8, pacing), expected) << busy << " busy workers";
    }
}

// A walk that keeps no totals for the cache gives the same answers and
// leaves the cache empty.
TEST(ParallelWalk, TotalsNotKeptLeaveTheCacheEmpty)
{
    TempTree tree;
    MakeTree(tree, 4);
    const auto count = [&](bool keep, TFolderScanner &scanner) {
        scanner.Threads = 4;
        scanner.KeepTotals = keep;
        TFolderCount result;
        CountFolder(scanner, tree.Root(), true, "*", result, {});
        std::ostringstream out;
        out << result.RunningTotal << ' ' << result.Loose.Total;
        for (const TFolderRow &row : result.Rows)
            out << ' ' << row.Total;
        return out.str();
    };
    TFolderScanner keeping, notKeeping;
    EXPECT_EQ(count(false, notKeeping), count(true, keeping));
    EXPECT_FALSE(keeping.FolderCache.empty());
    EXPECT_TRUE(notKeeping.FolderCache.empty());
}

TEST(ParallelWalk, UnreadableFoldersCountZeroAlike)
{
    DIRSPAN_RUN_AS_NOBODY();
    TempTree tree;
    MakeTree(tree, 5);
    tree.File("locked/inner/secret.jpg", 4000);
    tree.File("half/open/a.jpg", 10);
    tree.File("half/shut/b.jpg", 20);
    ::chmod(tree.Path("locked").c_str(), 0);
    ::chmod(tree.Path("half/shut").c_str(), 0300); // can enter, cannot list
    const std::string expected = Session(tree.Root(), 1);
    EXPECT_EQ(expected.find(tree.Path("locked/inner/")), std::string::npos);
    for (unsigned threads : {2u, 8u})
        EXPECT_EQ(Session(tree.Root(), threads), expected) << threads << " threads";
    ::chmod(tree.Path("locked").c_str(), 0755);
    ::chmod(tree.Path("half/shut").c_str(), 0755);
}

TEST(ParallelWalk, WalkStartedWhileAnotherWaits)
{
    TempTree outer, inner;
    MakeTree(outer, 3);
    MakeTree(inner, 4);
    TFolderScanner scanner;
    scanner.Threads = 2;
    // A slow disk, so that the outer walk waits and handles events.
    scanner.BeforeListing = [&](const std::string &path) {
        if (path.starts_with(outer.Root()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Size innerTotal = -1;
    int calls = 0;
    scanner.ProcessMessages = [&] {
        if (++calls == 2)
            innerTotal = scanner.GetDirspan(inner.Root(), true, "*");
    };
    const Size outerTotal = scanner.GetDirspan(outer.Root(), true, "*");
    ASSERT_GE(calls, 2);
    EXPECT_EQ(outerTotal, OracleTotal(outer.Root()));
    EXPECT_EQ(innerTotal, OracleTotal(inner.Root()));
    for (const auto &[path, record] : scanner.FolderCache)
        EXPECT_EQ(record.GetFilterSize("*"), OracleTotal(path)) << path;
    EXPECT_FALSE(scanner.FolderCache.contains(outer.Root() + "/"));
    EXPECT_FALSE(scanner.FolderCache.contains(inner.Root() + "/"));
}

TEST(ParallelWalk, CountFolderCollectsInOrderWhileWorkersRunAhead)
{
    TempTree tree;
    for (int i = 0; i < 6; ++i)
        tree.File("s" + std::to_string(i) + "/deep/f", 100 * (i + 1));
    tree.File("loose.jpg", 7);
    TFolderScanner scanner;
    std::vector<std::string> listed;
    std::mutex mutex;
    scanner.BeforeListing = [&](const std::string &path) {
        std::lock_guard lock(mutex);
        listed.push_back(path);
    };
    TFolderCount count;
    std::vector<std::size_t> order;
    std::size_t listedBeforeLast = 0;
    TCountHooks hooks;
    hooks.BeforeSubfolder = [&](std::size_t i) {
        order.push_back(i);
        if (i + 1 == count.Rows.size()) {
            // The workers need no one to ask: every folder gets listed while
            // the run still stands before the last subfolder.
            for (int tries = 0; tries < 1000; ++tries) {
                {
                    std::lock_guard lock(mutex);
                    listedBeforeLast = listed.size();
                }
                if (listedBeforeLast == 12)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    };
    CountFolder(scanner, tree.Root(), true, "*", count, hooks);
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(count.Loose.Total, 7);
    EXPECT_EQ(count.Loose.Files, 1);
    EXPECT_EQ(count.RunningTotal, 7 + 2100);
    EXPECT_EQ(count.FilesSeen, 7);
    EXPECT_EQ(count.BytesSeen, 7 + 2100);
    // Every subfolder and its child were walked before the run asked for the last.
    EXPECT_EQ(listedBeforeLast, 12u);
    EXPECT_TRUE(scanner.FolderCache.contains(tree.Path("s5/deep/")));
}

} // namespace
