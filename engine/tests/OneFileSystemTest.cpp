// A walk that stays on one file system: it enters no folder on another
// device and no mount point, which catches the bind mounts that keep their
// source's device and that a device check alone would count twice.
#include "AnalysisCount.h"
#include "FolderScanner.h"
#include "MountRoot.h"
#include "ScanCounter.h"
#include "ScanExport.h"
#include "TempTree.h"
#include "TestMount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

namespace {

// root/
//   plain/f            100
//   plain/deep/g        10
//   plain/deep/tmp2/    a tmpfs holding t2 (700)
//   plain/deep/bind2/   a bind mount of src
//   src/data          1000
//   bind/               a bind mount of src (same device)
//   tmp/                a tmpfs holding t (5000)
//   f.jpg               1
class OneFileSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree_.File("plain/f", 100);
        tree_.File("plain/deep/g", 10);
        tree_.Folder("plain/deep/tmp2");
        tree_.Folder("plain/deep/bind2");
        tree_.File("src/data", 1000);
        tree_.Folder("bind");
        tree_.Folder("tmp");
        tree_.File("f.jpg", 1);
        Mount("none", "tmp", "tmpfs", 0);
        Mount("none", "plain/deep/tmp2", "tmpfs", 0);
        Mount(tree_.Path("src"), "bind", nullptr, MS_BIND);
        Mount(tree_.Path("src"), "plain/deep/bind2", nullptr, MS_BIND);
        if (!skip_.empty())
            GTEST_SKIP() << "cannot mount here (" << skip_ << "): needs root in a system that allows mounts";
        tree_.File("tmp/t", 5000);
        tree_.File("plain/deep/tmp2/t2", 700);
    }

    void Mount(const std::string &source, const std::string &target, const char *type, unsigned long flags)
    {
        mounts_.push_back(std::make_unique<TestMount>(source, tree_.Path(target), type, flags));
        if (!mounts_.back()->Error().empty() && skip_.empty())
            skip_ = mounts_.back()->Error();
    }

    static TFolderCount Count(TFolderScanner &scanner, const std::string &folder, const std::string &filter)
    {
        TFolderCount count;
        CountFolder(scanner, folder, true, filter, count, {});
        return count;
    }

    static Size RowTotal(const TFolderCount &count, const std::string &path, TRowKind kind)
    {
        for (const TFolderRow &row : count.Rows)
            if (row.Path == path) {
                EXPECT_EQ(row.Kind, kind) << path;
                return row.Total;
            }
        ADD_FAILURE() << "no row for " << path;
        return -1;
    }

    TempTree tree_;
    std::vector<std::unique_ptr<TestMount>> mounts_; // taken away before the tree
    std::string skip_;
};

TEST_F(OneFileSystem, OtherDevicesAndBindMountsAreNotEntered)
{
    // The independent count crosses every mount.
    ASSERT_EQ(OracleTotal(tree_.Root()), 100 + 10 + 700 + 1000 + 1000 + 1000 + 5000 + 1);
    struct TCase {
        const char *Name;
        unsigned Threads;
        bool OneFileSystem;
    } cases[] = {
        {"crossing, one thread", 1, false},
        {"crossing, four threads", 4, false},
        {"one file system, one thread", 1, true},
        {"one file system, four threads", 4, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFolderScanner scanner;
        scanner.Threads = c.Threads;
        scanner.OneFileSystem = c.OneFileSystem;
        const TFolderCount count = Count(scanner, tree_.Root(), "*");
        const TRowKind other = c.OneFileSystem ? TRowKind::OtherFileSystem : TRowKind::Subfolder;
        EXPECT_EQ(RowTotal(count, tree_.Path("plain"), TRowKind::Subfolder), c.OneFileSystem ? 110 : 1810);
        EXPECT_EQ(RowTotal(count, tree_.Path("src"), TRowKind::Subfolder), 1000);
        EXPECT_EQ(RowTotal(count, tree_.Path("bind"), other), c.OneFileSystem ? 0 : 1000);
        EXPECT_EQ(RowTotal(count, tree_.Path("tmp"), other), c.OneFileSystem ? 0 : 5000);
        EXPECT_EQ(count.RunningTotal, c.OneFileSystem ? 1111 : OracleTotal(tree_.Root()));
        EXPECT_EQ(count.UnreadableCount(), 0);
        // The folder asked about is counted whatever it is.
        EXPECT_EQ(scanner.GetDirspan(tree_.Path("tmp"), true, "*"), 5000);
        EXPECT_EQ(scanner.GetDirspan(tree_.Path("bind"), true, "*"), 1000);
    }
}

TEST_F(OneFileSystem, TheTwoModesKeepTheirTotalsApartInTheCache)
{
    TFolderScanner scanner;
    const auto deep = [&] { return scanner.GetDirspan(tree_.Path("plain"), true, "*"); };
    EXPECT_EQ(deep(), 1810);
    scanner.OneFileSystem = true;
    EXPECT_EQ(deep(), 110);
    const std::uint64_t listed = scanner.FoldersListed();
    EXPECT_EQ(Count(scanner, tree_.Root(), "*").RunningTotal, 1111);
    scanner.OneFileSystem = false;
    EXPECT_EQ(Count(scanner, tree_.Root(), "*").RunningTotal, OracleTotal(tree_.Root()));
    // Each mode's totals come back from the cache without a walk.
    scanner.OneFileSystem = true;
    const std::uint64_t before = scanner.FoldersListed();
    EXPECT_EQ(Count(scanner, tree_.Root(), "*").RunningTotal, 1111);
    // The root and its subfolders src and plain are listed again (a run's
    // own subfolders are asked about, not recorded); deep comes from the
    // cache, and the mounts are not entered.
    EXPECT_EQ(scanner.FoldersListed() - before, 3u);
    EXPECT_GT(before, listed);
    // A filter's totals too, and the keys never meet a filter string.
    EXPECT_EQ(Count(scanner, tree_.Root(), "*.jpg;g").RunningTotal, 11);
    EXPECT_NE(scanner.CacheFilter("*"), "*");
    scanner.OneFileSystem = false;
    EXPECT_EQ(scanner.CacheFilter("*"), "*");
    EXPECT_EQ(Count(scanner, tree_.Root(), "*.jpg;g").RunningTotal, 11);
    EXPECT_EQ(Count(scanner, tree_.Root(), "t*").RunningTotal, 5700);
}

// The saved-scan walks leave out the same folders, marked as ncdu marks them.
TEST_F(OneFileSystem, ExportWalksMarkOtherFileSystemsLeftOut)
{
    for (const unsigned workers : {1u, 3u}) {
        for (const bool one : {false, true}) {
            SCOPED_TRACE(std::to_string(workers) + (one ? " workers, one file system" : " workers, crossing"));
            TScanCounter counter(tree_.Root(), "*", TMeasure::FileSize);
            TScanExportOptions walk;
            walk.Threads = workers;
            walk.OneFileSystem = one;
            ASSERT_TRUE(ExportScan(tree_.Root(), counter, nullptr, walk));
            ASSERT_TRUE(counter.Done());
            const TFolderCount &count = counter.Count();
            const TRowKind other = one ? TRowKind::OtherFileSystem : TRowKind::Subfolder;
            EXPECT_EQ(RowTotal(count, tree_.Path("bind"), other), one ? 0 : 1000);
            EXPECT_EQ(RowTotal(count, tree_.Path("tmp"), other), one ? 0 : 5000);
            EXPECT_EQ(RowTotal(count, tree_.Path("plain"), TRowKind::Subfolder), one ? 110 : 1810);
            EXPECT_EQ(count.RunningTotal, one ? 1111 : OracleTotal(tree_.Root()));
        }
    }
}

} // namespace

TEST(MountRoot, MarksMountRootsAndGivesTheAttributesOfStat)
{
    TempTree tree;
    tree.File("f", 123);
    struct stat plain {}, aware {};
    bool mountRoot = true;
    ASSERT_TRUE(StatMountAware(AT_FDCWD, tree.Path("f").c_str(), aware, mountRoot));
    ASSERT_EQ(::lstat(tree.Path("f").c_str(), &plain), 0);
    EXPECT_FALSE(mountRoot);
    EXPECT_EQ(aware.st_dev, plain.st_dev);
    EXPECT_EQ(aware.st_ino, plain.st_ino);
    EXPECT_EQ(aware.st_mode, plain.st_mode);
    EXPECT_EQ(aware.st_size, plain.st_size);
    EXPECT_EQ(aware.st_blocks, plain.st_blocks);
    EXPECT_EQ(aware.st_nlink, plain.st_nlink);
    EXPECT_EQ(aware.st_mtim.tv_sec, plain.st_mtim.tv_sec);
    EXPECT_EQ(aware.st_mtim.tv_nsec, plain.st_mtim.tv_nsec);
    ASSERT_TRUE(StatMountAware(AT_FDCWD, "/", aware, mountRoot));
    EXPECT_TRUE(mountRoot) << "the root folder is a mount's root (kernels before 5.8 cannot tell)";
    EXPECT_FALSE(StatMountAware(AT_FDCWD, tree.Path("missing").c_str(), aware, mountRoot));
}
