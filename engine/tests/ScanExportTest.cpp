// The saved scan as a sink of the walk: it is told every entry the walk
// counts, and the files it only sees, and it feeds them out in tree order
// whatever order the folders finish in, holding no more than its budget.
#include "AnalysisCount.h"
#include "ScanCounter.h"
#include "ScanExport.h"
#include "ScanExportSink.h"
#include "ScanQuery.h"
#include "ScanTree.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

TEST(ScanExport, SeesTheSameEntriesAsTheCounter)
{
    TempTree tree;
    ScatterTree(tree, 29, 40, 300, {"plain", "x.jpg", "with space"});
    tree.Chain("deep", 50, 7);
    const std::int64_t everything = OracleTotal(tree.Root());
    struct TCase {
        unsigned Workers;
        std::string Filter;
        std::size_t Budget; // a few bytes send nearly every folder to the spill file
    };
    std::vector<TCase> cases;
    for (const std::size_t budget : {TScanExportSink::DefaultMemoryBudget, std::size_t{256}})
        for (const unsigned workers : {1u, 4u})
            for (const std::string filter : {"*", "*.jpg"})
                cases.push_back({workers, filter, budget});
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Workers) + " workers, " + c.Filter + ", budget " + std::to_string(c.Budget));
        TScanTree scan;
        TScanCounter counter(tree.Root(), c.Filter, TMeasure::FileSize);
        TScanExportOptions options;
        options.Threads = c.Workers;
        options.Filter = c.Filter;
        options.MemoryBudget = c.Budget;
        TFolderCount walked;
        ASSERT_TRUE(ExportScan(tree.Root(), scan, &counter, options, &walked));
        ASSERT_TRUE(counter.Done());
        // The walk's own count, and the entries the sink was told.
        EXPECT_EQ(walked.RunningTotal, OracleTotal(tree.Root(), c.Filter));
        EXPECT_EQ(counter.Count().RunningTotal, OracleTotal(tree.Root(), c.Filter));
        // Every file is saved, whether the count's filter takes it or not.
        ASSERT_TRUE(scan.Complete());
        TFolderCount saved;
        CountScanFolder(scan, 0, tree.Root(), "*", TMeasure::FileSize, saved);
        EXPECT_EQ(saved.RunningTotal, everything);
    }
}

struct stat Attributes(mode_t type, off_t size)
{
    static ino_t inode = 100;
    struct stat st {};
    st.st_mode = type | 0644;
    st.st_size = size;
    st.st_nlink = 1;
    st.st_dev = 5;
    st.st_ino = ++inode;
    return st;
}

TEST(ScanExportSink, WritesInTreeOrderWhateverOrderFoldersFinishIn)
{
    constexpr std::size_t kBudget = 1024;
    constexpr int kFiles = 50;
    TScanExportSink sink("/r", kBudget);
    const std::uint64_t root = sink.FolderNumbers(1);
    const std::uint64_t first = sink.FolderNumbers(3);
    std::string scratch;
    // The subfolders finish last first, before the run's folder, with more
    // than the budget holds.
    for (std::uint64_t i = 3; i-- > 0;) {
        sink.FolderOpened(scratch, first + i, "s" + std::to_string(i), Attributes(S_IFDIR, 0));
        for (int f = 0; f < kFiles; ++f) {
            const struct stat st = Attributes(S_IFREG, f + 1);
            sink.Entry(scratch, "f" + std::to_string(f), &st, 0);
        }
        sink.FolderWalked(scratch, 0, 0, 0);
    }
    TScanTree scan;
    EXPECT_EQ(sink.WriteReady(scan, {}), TScanExportSink::TProgress::Waiting);
    EXPECT_EQ(scan.Size(), 0u);
    sink.FolderOpened(scratch, root, "as given", Attributes(S_IFDIR, 0));
    const struct stat loose = Attributes(S_IFREG, 3);
    sink.Entry(scratch, "loose", &loose, 0);
    sink.FolderWalked(scratch, 0, first, 3);
    EXPECT_EQ(sink.WriteReady(scan, {}), TScanExportSink::TProgress::Done);

    ASSERT_TRUE(scan.Complete());
    EXPECT_LE(sink.PeakHeld(), kBudget);
    EXPECT_GT(sink.Spilled(), 0u);
    ASSERT_EQ(scan.Size(), 2u + 3 * (kFiles + 1));
    EXPECT_EQ(scan.Name(0), "/r");
    EXPECT_EQ(scan.Name(1), "loose");
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t at = 2 + i * (kFiles + 1);
        EXPECT_EQ(scan.Name(at), "s" + std::to_string(i));
        EXPECT_EQ(scan.Name(at + 1), "f0");
        EXPECT_EQ(scan.Name(at + kFiles), "f" + std::to_string(kFiles - 1));
    }
}

} // namespace
