// A folder whose file system stops answering (a FUSE file system that never
// answers, as a dead network server's mount) is left out and marked, the
// rest is counted, and the run ends.
#include "AnalysisCount.h"
#include "FolderScanner.h"
#include "HungMount.h"
#include "StuckWalk.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace {

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

const TFolderRow *RowOf(const TFolderCount &count, const std::string &path)
{
    for (const TFolderRow &row : count.Rows)
        if (row.Path == path)
            return &row;
    return nullptr;
}

// The tree of every case: three subfolders and loose files, the file system
// that never answers mounted on hungAt (made empty here), at any depth.
struct TStallTree {
    TempTree Tree;
    std::int64_t A, M, Z, Loose;

    explicit TStallTree(const std::string &hungAt)
    {
        Tree.File("a/f", 1000);
        Tree.File("a/deep/g", 234);
        Tree.File("m/ok/f", 5000);
        Tree.File("z/f", 300);
        Tree.File("loose", 10);
        Tree.Folder(hungAt);
        // Counted before the mount: afterwards a look into it never returns.
        A = OracleTotal(Tree.Path("a"));
        M = OracleTotal(Tree.Path("m"));
        Z = OracleTotal(Tree.Path("z"));
        Loose = 10;
    }
};

// Counts root with the test's stall limit, and checks that the run ended
// within it and a margin.
TFolderCount CountWithinTheStallLimit(TFolderScanner &scanner, const std::string &root, const char *what)
{
    scanner.Threads = 4;
    scanner.StallTimeout = kStall;
    TFolderCount count;
    const auto started = Clock::now();
    CountFolder(scanner, root, true, "*", count, {});
    const Clock::duration took = Clock::now() - started;
    std::printf("a run with %s took %.2f s (stall limit %.1f s)\n", what, Seconds(took), Seconds(kStall));
    EXPECT_LT(took, kStall + kMargin);
    return count;
}

TEST(StalledFolder, AHungSubfolderIsLeftOutMarkedAndTheRunEnds)
{
    TStallTree t("hung");
    {
        HungMount mount(t.Tree.Path("hung"));
        if (!mount.Error().empty())
            GTEST_SKIP() << "no FUSE file system to hang: " << mount.Error();
        TFolderScanner scanner;
        const TFolderCount count = CountWithinTheStallLimit(scanner, t.Tree.Root(), "a hung subfolder");

        EXPECT_FALSE(count.Cancelled);
        ASSERT_EQ(count.Rows.size(), 4u);
        const TFolderRow *hung = RowOf(count, t.Tree.Path("hung"));
        ASSERT_NE(hung, nullptr);
        EXPECT_TRUE(hung->Counted);
        EXPECT_EQ(hung->Kind, TRowKind::NotResponding);
        EXPECT_EQ(hung->Total, 0);
        EXPECT_EQ(hung->Unreadable.NotResponding, 1);
        for (const auto &[path, total] : {std::pair{"a", t.A}, {"m", t.M}, {"z", t.Z}}) {
            const TFolderRow *row = RowOf(count, t.Tree.Path(path));
            ASSERT_NE(row, nullptr) << path;
            EXPECT_EQ(row->Total, total) << path;
            EXPECT_EQ(row->Kind, TRowKind::Subfolder) << path;
            EXPECT_EQ(row->Unreadable.Count, 0) << path;
        }
        EXPECT_EQ(count.RunningTotal, t.A + t.M + t.Z + t.Loose);
        EXPECT_EQ(count.NotRespondingCount(), 1);
        ASSERT_EQ(count.Errors.size(), 1u);
        EXPECT_EQ(count.Errors[0], std::make_pair(t.Tree.Path("hung"), kNotResponding));
        const std::vector<std::string> title = CountTitleLines("All files", count);
        EXPECT_EQ(title.back(), "1 folder not responding: not counted");

        // The next run gets workers of its own, while the old one waits on.
        EXPECT_GT(TWalkPool::StuckWorkers(), 0);
        TFolderCount again;
        CountFolder(scanner, t.Tree.Path("m"), true, "*", again, {});
        EXPECT_EQ(again.RunningTotal, t.M);
    } // the file system ends: the kernel lets the stuck worker go
    WaitForStuckWorkersToEnd();
}

TEST(StalledFolder, AHungFolderDeepDownLeavesTheRestOfItsSubfolderCounted)
{
    TStallTree t("m/x/hung");
    {
        HungMount mount(t.Tree.Path("m/x/hung"));
        if (!mount.Error().empty())
            GTEST_SKIP() << "no FUSE file system to hang: " << mount.Error();
        TFolderScanner scanner;
        const TFolderCount count = CountWithinTheStallLimit(scanner, t.Tree.Root(), "a hung folder deep down");

        ASSERT_EQ(count.Rows.size(), 3u);
        const TFolderRow *m = RowOf(count, t.Tree.Path("m"));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->Counted);
        EXPECT_EQ(m->Kind, TRowKind::Subfolder);
        EXPECT_EQ(m->Total, t.M);
        EXPECT_EQ(m->Unreadable.NotResponding, 1);
        ASSERT_EQ(m->Unreadable.First.size(), 1u);
        EXPECT_EQ(m->Unreadable.First[0], std::make_pair(t.Tree.Path("m/x/hung"), kNotResponding));
        EXPECT_EQ(RowOf(count, t.Tree.Path("a"))->Total, t.A);
        EXPECT_EQ(RowOf(count, t.Tree.Path("z"))->Total, t.Z);
        EXPECT_EQ(count.RunningTotal, t.A + t.M + t.Z + t.Loose);
        EXPECT_EQ(count.NotRespondingCount(), 1);
        EXPECT_EQ(count.UnreadableCount(), 1);

        // The folders above the hung one keep the mark in the cache, and
        // the folder beside it its plain total.
        const auto x = scanner.FolderCache.find(t.Tree.Path("m/x/"));
        ASSERT_NE(x, scanner.FolderCache.end());
        const TDirspan::TFilterSize *held = x->second.Find("*", TMeasure::FileSize);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->Unreadable().NotResponding, 1);
        EXPECT_EQ(scanner.FolderCache.at(t.Tree.Path("m/ok/")).GetFilterSize("*"), 5000);
    }
    WaitForStuckWorkersToEnd();
}

// Cancelled while the run waits on the subfolder that holds the hung
// folder, long before the stall limit: what was counted shows, the hung
// folder marked.
TEST(StalledFolder, ACancelWhileAFolderHangsKeepsWhatWasCounted)
{
    TStallTree t("m/x/hung");
    {
        HungMount mount(t.Tree.Path("m/x/hung"));
        if (!mount.Error().empty())
            GTEST_SKIP() << "no FUSE file system to hang: " << mount.Error();
        TFolderScanner scanner;
        scanner.Threads = 4;
        scanner.StallTimeout = std::chrono::minutes(10);
        std::atomic<bool> entered{false};
        scanner.BeforeListing = [&entered, hung = t.Tree.Path("m/x/hung/")](const std::string &path) {
            if (path == hung)
                entered = true;
        };
        // Once the folder beside the hung one is counted too, so that the
        // cancel stops nothing else of that subfolder.
        TCountHooks hooks;
        hooks.Waiting = [&](std::size_t) {
            if (entered && scanner.FolderCache.contains(t.Tree.Path("m/ok/")))
                scanner.CancelRequested = true;
        };
        TFolderCount count;
        const auto started = Clock::now();
        CountFolder(scanner, t.Tree.Root(), true, "*", count, hooks);
        const Clock::duration took = Clock::now() - started;
        std::printf("a run cancelled beside a hung folder took %.2f s\n", Seconds(took));
        EXPECT_LT(took, kMargin);

        EXPECT_TRUE(count.Cancelled);
        ASSERT_EQ(count.Rows.size(), 3u);
        const TFolderRow *m = RowOf(count, t.Tree.Path("m"));
        ASSERT_TRUE(m->Counted);
        EXPECT_EQ(m->Total, t.M);
        EXPECT_EQ(m->Unreadable.NotResponding, 1);
        // The others may have been stopped by the cancel: those counted are whole.
        const std::map<std::string, std::int64_t> whole{
            {t.Tree.Path("a"), t.A}, {t.Tree.Path("m"), t.M}, {t.Tree.Path("z"), t.Z}};
        Size expected = t.Loose;
        for (const TFolderRow &row : count.Rows)
            if (row.Counted) {
                EXPECT_EQ(row.Total, whole.at(row.Path)) << row.Path;
                expected += row.Total;
            }
        EXPECT_EQ(count.RunningTotal, expected);
        // The bars it has, the one with the hung folder among them.
        const std::vector<TBarText> bars = MakeBarTexts(t.Tree.Root(), count);
        bool shown = false;
        for (const TBarText &bar : bars)
            shown = shown || (bar.StringData == t.Tree.Path("m") && bar.Unreadable.NotResponding == 1);
        EXPECT_TRUE(shown);
        EXPECT_EQ(CountTitleLines("All files", count).back(), "Cancelled");
    }
    WaitForStuckWorkersToEnd();
}

} // namespace
