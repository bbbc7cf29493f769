// The cache after a folder leaves the disk, and after it comes back.
#include "AnalysisCount.h"
#include "CacheCut.h"
#include "FolderScanner.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(CacheCut, AncestorsLoseExactlyTheFolderAndNothingElseIsWalked)
{
    TempTree tree;
    tree.File("top/a/big/x.jpg", 4000);
    tree.File("top/a/big/deeper/y.jpg", 1000);
    tree.File("top/a/keep.jpg", 30);
    tree.File("top/a/keep.txt", 7);
    tree.File("top/b/z.jpg", 20);
    TFolderScanner scanner;
    scanner.Threads = 1;
    // Three totals for every folder: all files, *.jpg, and the size on disk.
    for (const auto &[filter, measure] : {std::pair<std::string, TMeasure>{"*", TMeasure::FileSize},
                                          {"*.jpg", TMeasure::FileSize},
                                          {"*", TMeasure::DiskUsage}}) {
        TFolderCount count;
        CountFolder(scanner, tree.Root(), true, filter, count, {}, measure);
    }
    const TCacheCut cut = scanner.CutFolder(tree.Path("top/a/big"));
    EXPECT_EQ(cut.Folder, tree.Path("top/a/big/"));
    EXPECT_EQ(cut.Records.size(), 2u); // big and big/deeper
    for (const auto &[path, record] : scanner.FolderCache)
        EXPECT_EQ(path.find(tree.Path("top/a/big/")), std::string::npos) << path;

    const TDirspan &a = scanner.FolderCache.at(tree.Path("top/a/"));
    EXPECT_EQ(a.GetFilterSize("*"), 37);
    EXPECT_EQ(a.GetFilterSize("*.jpg"), 30);
    // The size on disk too: the folder held no file of several names. It
    // equals a fresh count's once the folder is gone from the disk.
    const Size diskCut = a.GetFilterSize("*", TMeasure::DiskUsage);
    EXPECT_TRUE(a.FilterHasSizeInfo("*", TMeasure::DiskUsage));
    // The run's own folder is never recorded.
    EXPECT_FALSE(scanner.FolderCache.contains(tree.Path("top/")));
    EXPECT_TRUE(scanner.FolderCache.at(tree.Path("top/b/")).FilterHasSizeInfo("*", TMeasure::DiskUsage));

    std::filesystem::remove_all(tree.Path("top/a/big"));
    {
        TFolderScanner fresh;
        TFolderCount onDisk;
        CountFolder(fresh, tree.Path("top"), true, "*", onDisk, {}, TMeasure::DiskUsage);
        ASSERT_EQ(onDisk.Rows.size(), 2u);
        for (const TFolderRow &row : onDisk.Rows) {
            if (row.Path == tree.Path("top/a")) {
                EXPECT_EQ(row.Total, diskCut);
            }
        }
    }

    // The view again: its folders all come from the cache; only the run's
    // own folder is listed.
    const std::uint64_t listedBefore = scanner.FoldersListed();
    TFolderCount again;
    CountFolder(scanner, tree.Path("top"), true, "*", again, {});
    EXPECT_EQ(again.RunningTotal, 57);
    EXPECT_EQ(scanner.FoldersListed() - listedBefore, 1u);

    // The folder back: its records and its share of the totals return.
    tree.File("top/a/big/x.jpg", 4000);
    tree.File("top/a/big/deeper/y.jpg", 1000);
    scanner.PutFolderBack(cut);
    EXPECT_EQ(scanner.FolderCache.at(tree.Path("top/a/")).GetFilterSize("*"), 5037);
    EXPECT_EQ(scanner.FolderCache.at(tree.Path("top/a/")).GetFilterSize("*.jpg"), 5030);
    EXPECT_EQ(scanner.FolderCache.at(tree.Path("top/a/big/deeper/")).GetFilterSize("*"), 1000);
    TFolderCount fresh, cached;
    TFolderScanner freshScanner;
    CountFolder(freshScanner, tree.Path("top"), true, "*.jpg", fresh, {});
    CountFolder(scanner, tree.Path("top"), true, "*.jpg", cached, {});
    ASSERT_EQ(cached.Rows.size(), fresh.Rows.size());
    for (std::size_t i = 0; i < fresh.Rows.size(); ++i) {
        EXPECT_EQ(cached.Rows[i].Path, fresh.Rows[i].Path);
        EXPECT_EQ(cached.Rows[i].Total, fresh.Rows[i].Total);
    }
}

TEST(CacheCut, FilesOfSeveralNamesDropTheSizeOnDiskAbove)
{
    TempTree tree;
    tree.File("top/a/big/x", 4000);
    tree.File("top/a/keep", 30);
    ASSERT_EQ(::link(tree.Path("top/a/big/x").c_str(), tree.Path("top/a/other-name").c_str()), 0);
    TFolderScanner scanner;
    for (const TMeasure measure : {TMeasure::FileSize, TMeasure::DiskUsage}) {
        TFolderCount count;
        CountFolder(scanner, tree.Root(), true, "*", count, {}, measure);
    }
    scanner.CutFolder(tree.Path("top/a/big"));
    const TDirspan &a = scanner.FolderCache.at(tree.Path("top/a/"));
    EXPECT_FALSE(a.FilterHasSizeInfo("*", TMeasure::DiskUsage));
    EXPECT_EQ(a.GetFilterSize("*"), 4030); // the other name keeps its size
}

TEST(CacheCut, AFolderNeverCountedDropsItsAncestorsTotals)
{
    TFolderCacheMap cache;
    cache.emplace("/r/", TDirspan("*", 100));
    cache.emplace("/r/s/", TDirspan("*", 60));
    cache.emplace("/r/s2/", TDirspan("*", 40));
    const TCacheCut cut = CutFolderFromCache(cache, "/r/s/t");
    EXPECT_TRUE(cut.Records.empty());
    EXPECT_FALSE(cache.at("/r/").FilterHasSizeInfo("*"));
    EXPECT_FALSE(cache.at("/r/s/").FilterHasSizeInfo("*"));
    // A folder whose name begins like the cut one's is no part of it.
    EXPECT_EQ(cache.at("/r/s2/").GetFilterSize("*"), 40);
}

TEST(CacheCut, UnreadableFoldersBelowTheCutLeaveTheAncestorsMarks)
{
    TFolderCacheMap cache;
    TUnreadable two;
    two.Add("/r/s/locked", 13);
    two.Add("/r/other/locked", 13);
    TUnreadable one;
    one.Add("/r/s/locked", 13);
    cache.emplace("/r/", TDirspan("*", 100, TMeasure::FileSize, two));
    cache.emplace("/r/s/", TDirspan("*", 60, TMeasure::FileSize, one));
    CutFolderFromCache(cache, "/r/s");
    const TDirspan::TFilterSize *left = cache.at("/r/").Find("*", TMeasure::FileSize);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Value, 40);
    EXPECT_EQ(left->Unreadable().Count, 1);
    ASSERT_EQ(left->Unreadable().First.size(), 1u);
    EXPECT_EQ(left->Unreadable().First[0].first, "/r/other/locked");
}

} // namespace
