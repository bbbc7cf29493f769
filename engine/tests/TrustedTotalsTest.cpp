// Totals that say when they are short, totals past PATH_MAX, and the space
// files take on disk.
#include "AnalysisCount.h"
#include "AsNobody.h"
#include "FolderScanner.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(TrustedTotals, UnreadableFoldersMarkExactlyTheirAncestors)
{
    DIRSPAN_RUN_AS_NOBODY();
    TempTree tree;
    tree.File("a/b/locked/secret", 4000);
    tree.File("a/b/seen", 10);
    tree.File("a/other/f", 20);
    tree.File("c/f", 30);
    ::chmod(tree.Path("a/b/locked").c_str(), 0);
    const std::string locked = tree.Path("a/b/locked");
    for (unsigned threads : {1u, 4u}) {
        TFolderScanner scanner;
        scanner.Threads = threads;
        // Twice: the second answer comes from the cache, marks and all.
        for (int round = 0; round < 2; ++round) {
            TFolderCount count;
            CountFolder(scanner, tree.Root(), true, "*", count, {});
            EXPECT_EQ(count.RunningTotal, 60);
            EXPECT_EQ(count.UnreadableCount(), 1);
            for (std::size_t i = 0; i < count.Rows.size(); ++i) {
                const bool inA = count.Rows[i].Path == tree.Path("a");
                EXPECT_EQ(count.Rows[i].Unreadable.Count, inA ? 1 : 0) << count.Rows[i].Path;
                if (inA) {
                    ASSERT_EQ(count.Rows[i].Unreadable.First.size(), 1u);
                    EXPECT_EQ(count.Rows[i].Unreadable.First[0].first, locked);
                    EXPECT_EQ(count.Rows[i].Unreadable.First[0].second, EACCES);
                }
            }
            EXPECT_EQ(CountTitleLines("All files", count),
                      (std::vector<std::string>{"Filter: All files", "Total Size: 60.00 Bytes",
                                                "Could not read 1 folder: totals are at least what is shown"}));
            // Only a fresh walk meets the folder; the cache carries the mark.
            EXPECT_EQ(count.ErrorCount, round == 0 ? 1 : 0);
        }
        for (const auto &[path, record] : scanner.FolderCache) {
            // The folder itself and the folders between it and the run's.
            const bool ancestor = path == tree.Path("a/b/") || path == tree.Path("a/b/locked/");
            EXPECT_EQ(record.FilterSizes.at(0).Unreadable().Count, ancestor ? 1 : 0) << path;
        }
        // Descending into the marked folder answers from the cache, marked.
        TFolderCount inner;
        CountFolder(scanner, tree.Path("a"), true, "*", inner, {});
        EXPECT_EQ(inner.UnreadableCount(), 1);
    }
    ::chmod(tree.Path("a/b/locked").c_str(), 0755);
}

TEST(TrustedTotals, PathsPastPathMax)
{
    TempTree tree;
    constexpr int kDepth = 1500; // "abcd/" each: about 7,500 bytes of path
    const std::string deep = tree.Chain("abcd", kDepth, 2);
    ASSERT_GT(deep.size(), 4096u);

    struct rlimit saved;
    ::getrlimit(RLIMIT_NOFILE, &saved);
    struct rlimit tight = saved;
    tight.rlim_cur = 64;
    ::setrlimit(RLIMIT_NOFILE, &tight);
    TFolderScanner scanner;
    TFolderCount count;
    CountFolder(scanner, tree.Root(), true, "*", count, {});
    // The deepest folders themselves, by their long paths.
    const bool exists = FolderExists(deep);
    std::int64_t looseCount = 0;
    const Size deepLoose = scanner.GetTotalFileSize(deep.substr(0, deep.size() - 5), "*", looseCount);
    const std::vector<std::string> deepFolders = scanner.GetFolders(deep.substr(0, deep.size() - 5));
    TFolderCount descent;
    CountFolder(scanner, deep.substr(0, deep.size() - 10), false, "*", descent, {});
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(count.RunningTotal, 2 * kDepth);
    EXPECT_EQ(count.UnreadableCount(), 0);
    // Folders past PATH_MAX are counted but not kept by path: a chain that
    // deep would otherwise cost memory growing with the square of its depth.
    EXPECT_FALSE(scanner.FolderCache.contains(deep.substr(0, deep.size() - 4)));
    for (const auto &[path, record] : scanner.FolderCache)
        EXPECT_LT(path.size(), 4096u);
    EXPECT_TRUE(exists);
    EXPECT_EQ(deepLoose, 2);
    EXPECT_EQ(looseCount, 1);
    EXPECT_EQ(deepFolders, std::vector<std::string>{deep});
    // Two levels above the deepest, which is empty: a file each.
    EXPECT_EQ(descent.RunningTotal, 4);
    ASSERT_EQ(descent.Rows.size(), 1u);
    EXPECT_EQ(descent.Rows[0].Total, 2);
}

TEST(TrustedTotals, SizeOnDiskCountsBlocksAndHardLinksOnce)
{
    TempTree tree;
    tree.SparseFile("sparse/huge.img", Size(1) << 30);
    tree.File("sparse/small", 100);
    tree.File("links/original", 50000);
    ASSERT_EQ(::link(tree.Path("links/original").c_str(), tree.Path("links/again").c_str()), 0);
    tree.File("links/inner/x", 3000);
    ASSERT_EQ(::link(tree.Path("links/inner/x").c_str(), tree.Path("links/inner/y").c_str()), 0);
    ASSERT_EQ(::link(tree.Path("links/inner/x").c_str(), tree.Path("links/z").c_str()), 0);
    tree.File("across/one", 20000);
    tree.Folder("across2");
    ASSERT_EQ(::link(tree.Path("across/one").c_str(), tree.Path("across2/two").c_str()), 0);
    tree.File("plain/file", 7000);

    for (unsigned threads : {1u, 4u}) {
        TFolderScanner scanner;
        scanner.Threads = threads;
        TFolderCount disk;
        CountFolder(scanner, tree.Root(), true, "*", disk, {}, TMeasure::DiskUsage);
        ASSERT_EQ(disk.Rows.size(), 5u);
        for (std::size_t i = 0; i < disk.Rows.size(); ++i)
            EXPECT_EQ(disk.Rows[i].Total, DuBytes(disk.Rows[i].Path)) << disk.Rows[i].Path << ", " << threads << " threads";
        EXPECT_EQ(CountTitleLines("All files", disk)[0], "Filter: All files (size on disk)");
        // A descent shows what a fresh walk of the subfolder shows.
        TFolderCount inner;
        CountFolder(scanner, tree.Path("links"), true, "*", inner, {}, TMeasure::DiskUsage);
        ASSERT_EQ(inner.Rows.size(), 1u);
        EXPECT_EQ(inner.Rows[0].Total, DuBytes(tree.Path("links/inner")));

        // The file-size measure counts every name, beside the other measure.
        TFolderCount sizes;
        CountFolder(scanner, tree.Root(), true, "*", sizes, {});
        EXPECT_EQ(sizes.RunningTotal, (Size(1) << 30) + 100 + 2 * 50000 + 3 * 3000 + 2 * 20000 + 7000);
        const TDirspan &links = scanner.FolderCache.at(tree.Path("links/inner/"));
        EXPECT_EQ(links.GetFilterSize("*"), 6000);
        EXPECT_EQ(links.GetFilterSize("*", TMeasure::DiskUsage), DuBytes(tree.Path("links/inner")));
        // Refresh of one measure leaves the other.
        scanner.ClearFolderCache("*", TMeasure::DiskUsage);
        EXPECT_FALSE(links.FilterHasSizeInfo("*", TMeasure::DiskUsage));
        EXPECT_TRUE(links.FilterHasSizeInfo("*"));
    }
}

} // namespace
