// A saved scan of a tree where a file system has stopped answering (a FUSE
// file system that never answers, as a dead network server's mount): the
// silent folder is saved as one that could not be read, without contents,
// the rest as it is, and the walk ends.
#include "Dirspan.h"
#include "HungMount.h"
#include "ScanCounter.h"
#include "ScanExport.h"
#include "ScanReader.h"
#include "ScanWriter.h"
#include "StuckWalk.h"
#include "TempTree.h"
#include "WalkPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(StalledExport, SilentFoldersAreSavedAsUnreadableAndTheWalkEnds)
{
    for (const unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        TempTree tree, out;
        tree.File("a/f", 1000);
        tree.File("m/ok/f", 5000);
        tree.File("z/f", 300);
        tree.File("loose", 10);
        tree.Folder("hung");
        tree.Folder("m/x/hung");
        const std::string file = out.Path("scan.json");
        TFolderCount count;
        {
            HungMount direct(tree.Path("hung"));
            if (!direct.Error().empty())
                GTEST_SKIP() << "no FUSE file system to hang: " << direct.Error();
            HungMount deep(tree.Path("m/x/hung"));
            ASSERT_EQ(deep.Error(), "");

            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            TScanWriter writer(fd, "dirspan", "test", 0);
            TScanCounter counter(tree.Root(), "*", TMeasure::FileSize);
            TScanExportOptions walk;
            walk.Threads = workers;
            walk.StallTimeout = kStall;
            const auto started = Clock::now();
            EXPECT_TRUE(ExportScan(tree.Root(), writer, &counter, walk));
            const Clock::duration took = Clock::now() - started;
            std::printf("the export took %.2f s (stall limit 1 s)\n", std::chrono::duration<double>(took).count());
            EXPECT_LT(took, kStall + kMargin);
            writer.Finish();
            ::close(fd);
            count = std::move(counter.Count());
            EXPECT_TRUE(counter.Done());
            EXPECT_GT(TWalkPool::StuckWorkers(), 0);
        } // the file systems end: the kernel lets the stuck workers go
        WaitForStuckWorkersToEnd();

        const TScanTree scan = LoadScan(file);
        for (const char *silent : {"hung", "m/x/hung"}) {
            const std::uint32_t at = scan.FindFolder(tree.Path(silent));
            ASSERT_NE(at, TScanTree::None) << silent;
            EXPECT_TRUE(scan.Entry(at).ReadError) << silent;
            EXPECT_EQ(scan.Node(at).End, at + 1) << silent << ": no contents";
        }
        for (const char *kept : {"a", "m/ok", "z"}) {
            const std::uint32_t at = scan.FindFolder(tree.Path(kept));
            ASSERT_NE(at, TScanTree::None) << kept;
            EXPECT_FALSE(scan.Entry(at).ReadError) << kept;
            EXPECT_EQ(scan.Node(at).End, at + 2) << kept << ": its file";
        }
        EXPECT_EQ(count.RunningTotal, OracleTotal(tree.Path("a")) + OracleTotal(tree.Path("m")) +
                                          OracleTotal(tree.Path("z")) + 10);
        EXPECT_EQ(count.NotRespondingCount(), 2);
        std::sort(count.Errors.begin(), count.Errors.end()); // in the order the folders were listed
        EXPECT_EQ(count.Errors, (std::vector<std::pair<std::string, int>>{{tree.Path("hung"), kNotResponding},
                                                                          {tree.Path("m/x/hung"), kNotResponding}}));
        for (const TFolderRow &row : count.Rows)
            EXPECT_EQ(row.Kind == TRowKind::NotResponding, row.Path == tree.Path("hung")) << row.Path;
    }
}

} // namespace
