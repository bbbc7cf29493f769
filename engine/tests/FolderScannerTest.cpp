#include "FolderScanner.h"
#include "RoutineTrail.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Names a careless scanner trips over, for folders and files alike.
const std::vector<std::string> kOddNames = {
    "plain", "with space", "new\nline", "\"quoted\"", "-leading-dash", "semi;colon", "star*", ".hidden",
    "bad-\xFF\xFE-utf8", "caf\xC3\xA9", "x.jpg", "y.GIF", "z.gif",
};

// A random tree with odd names, links of every kind and empty folders.
void MakeRandomTree(const TempTree &tree, unsigned seed)
{
    const std::vector<std::string> folders = ScatterTree(tree, seed, 40, 300, kOddNames);
    tree.Link("x.jpg0", "link-to-file.jpg");
    tree.Link(folders[5], "link-to-folder");
    tree.Link("/nowhere/at/all", folders[3] + "/dangling.gif");
    tree.Link("..", folders[7] + "/loop");
}

TEST(FolderScanner, TotalsMatchAnIndependentWalk)
{
    TempTree tree;
    MakeRandomTree(tree, 7);
    for (const std::string filter : {"*", "*.jpg;*.gif;?a*"}) {
        TFolderScanner scanner;
        Size sum = 0;
        std::int64_t count = 0;
        sum += scanner.GetTotalFileSize(tree.Root(), filter, count);
        for (const std::string &sub : scanner.GetFolders(tree.Root())) {
            const Size total = scanner.GetDirspan(sub, true, filter);
            EXPECT_EQ(total, OracleTotal(sub, filter)) << sub << " with " << filter;
            sum += total;
        }
        EXPECT_EQ(sum, OracleTotal(tree.Root(), filter)) << filter;
        EXPECT_EQ(scanner.GetDirspan(tree.Root(), true, filter), sum);
        // Every recorded total is the folder's true total.
        for (const auto &[path, record] : scanner.FolderCache)
            EXPECT_EQ(record.GetFilterSize(filter), OracleTotal(path, filter)) << path;
        EXPECT_FALSE(scanner.FolderCache.contains(tree.Root() + "/")) << "the folder asked about is not recorded";
    }
}

TEST(FolderScanner, ListsSubfoldersAndLooseFiles)
{
    TempTree tree;
    tree.Folder("Music");
    tree.Folder(".hidden");
    tree.Folder("bad-\xFF");
    tree.File("a.txt", 10);
    tree.File("b.TXT", 20);
    tree.File("Music/deep.txt", 1000);
    tree.Link("Music", "music-link");
    TFolderScanner scanner;

    for (const std::string &path : {tree.Root(), tree.Root() + "/"}) {
        std::vector<std::string> folders = scanner.GetFolders(path);
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(folders, (std::vector<std::string>{tree.Path(".hidden"), tree.Path("Music"), tree.Path("bad-\xFF")}));
    }
    std::int64_t count = -1;
    EXPECT_EQ(scanner.GetTotalFileSize(tree.Root(), "*.txt", count), 10);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(scanner.GetTotalFileSize(tree.Root(), "*", count), 30 + static_cast<Size>(std::string("Music").size()));
    EXPECT_EQ(count, 3); // the link counts as a file of its own size
    EXPECT_EQ(scanner.GetTotalFileSize(tree.Path("Music/.."), "*.none", count), 0);
    EXPECT_EQ(count, 0);

    // Subfolders of the file system root keep a single delimiter.
    const std::vector<std::string> rootFolders = scanner.GetFolders("/");
    ASSERT_FALSE(rootFolders.empty());
    for (const std::string &p : rootFolders)
        EXPECT_TRUE(p.size() > 1 && p[0] == '/' && p[1] != '/') << p;
}

TEST(FolderScanner, MissingFolderGivesNothing)
{
    TFolderScanner scanner;
    const std::string missing = "/no/such/folder/here";
    std::int64_t count = 5;
    EXPECT_TRUE(scanner.GetFolders(missing).empty());
    EXPECT_EQ(scanner.GetTotalFileSize(missing, "*", count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(scanner.GetDirspan(missing, true, "*"), 0);
    EXPECT_EQ(scanner.GetDirspan("", true, "*"), 0);
    EXPECT_TRUE(scanner.FolderCache.empty());
}

TEST(FolderScanner, SecondRunAnswersSubfoldersFromCache)
{
    TempTree tree;
    tree.File("W/S/a/deep/f1", 100);
    tree.File("W/S/b/f2", 200);
    tree.File("W/S/own", 5);
    TFolderScanner scanner;

    EXPECT_EQ(scanner.GetDirspan(tree.Path("W/S"), true, "*"), 305);
    EXPECT_EQ(scanner.FoldersListed(), 4u);
    EXPECT_TRUE(scanner.FolderCache.contains(tree.Path("W/S/a/deep/")));
    EXPECT_FALSE(scanner.FolderCache.contains(tree.Path("W/S/")));

    // Only S itself is listed again; a change below is not seen.
    tree.File("W/S/a/deep/f3", 1000);
    EXPECT_EQ(scanner.GetDirspan(tree.Path("W/S"), true, "*"), 305);
    EXPECT_EQ(scanner.FoldersListed(), 5u);

    // One level up, W and S are listed and S's children answered.
    EXPECT_EQ(scanner.GetDirspan(tree.Path("W"), true, "*"), 305);
    EXPECT_EQ(scanner.FoldersListed(), 7u);
    EXPECT_EQ(scanner.FolderCache.at(tree.Path("W/S/")).GetFilterSize("*"), 305);

    // Without the cache everything is walked and recorded afresh.
    EXPECT_EQ(scanner.GetDirspan(tree.Path("W"), false, "*"), 1305);
    EXPECT_EQ(scanner.FolderCache.at(tree.Path("W/S/a/")).GetFilterSize("*"), 1100);
}

TEST(FolderScanner, CacheKeepsTotalsPerFilterAndPath)
{
    TempTree tree;
    tree.File("W/Photos/a.jpg", 10);
    tree.File("W/Photos/b.JPG", 20);
    tree.File("W/photos/c.jpg", 40);
    TFolderScanner scanner;
    const std::string photos = tree.Path("W/Photos/"), lower = tree.Path("W/photos/");

    EXPECT_EQ(scanner.GetDirspan(tree.Path("W"), true, "*.jpg"), 50);
    EXPECT_EQ(scanner.GetDirspan(tree.Path("W"), true, "*.JPG"), 20);
    EXPECT_EQ(scanner.GetDirspan(tree.Path("W"), true, "*"), 70);
    // Case-differing folders are two entries; case-differing filters two totals.
    EXPECT_EQ(scanner.FolderCache.at(photos).GetFilterSize("*.jpg"), 10);
    EXPECT_EQ(scanner.FolderCache.at(lower).GetFilterSize("*.jpg"), 40);
    const auto &sizes = scanner.FolderCache.at(photos).FilterSizes;
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].Filter, "*.jpg"); // first recorded first
    EXPECT_EQ(sizes[1].Filter, "*.JPG");
    EXPECT_EQ(sizes[2].Filter, "*");

    scanner.ClearFolderCache("*.JPG");
    EXPECT_EQ(Trail::Get(), "RemoveSizeInfo");
    EXPECT_EQ(scanner.FolderCache.size(), 2u); // records stay
    EXPECT_FALSE(scanner.FolderCache.at(photos).FilterHasSizeInfo("*.JPG"));
    EXPECT_TRUE(scanner.FolderCache.at(photos).FilterHasSizeInfo("*.jpg"));

    scanner.ClearFolderCache();
    EXPECT_TRUE(scanner.FolderCache.empty());
    EXPECT_EQ(Trail::Get(), "ClearFolderCache");
}

TEST(FolderScanner, DiskOddities)
{
    TempTree tree;
    const Size big = (Size(5) << 30) + 7; // over 4 GiB, past any 32-bit field
    tree.SparseFile("W/big/huge.iso", big);
    tree.File("W/loop/f", 3);
    tree.Link("..", "W/loop/up");
    tree.Link("../..", "W/loop/upup");
    TFolderScanner scanner;
    EXPECT_EQ(scanner.GetDirspan(tree.Path("W/big"), true, "*"), big);
    EXPECT_EQ(scanner.GetDirspan(tree.Path("W"), true, "*"), big + 3 + 2 + 5);
    // A folder chosen through a link is followed; its own links are not.
    tree.Link(tree.Path("W/loop"), "chosen");
    EXPECT_EQ(scanner.GetDirspan(tree.Path("chosen"), false, "*"), 3 + 2 + 5);
}

TEST(FolderScanner, PseudoFileSystemsAreNotEntered)
{
    TFolderScanner scanner;
    std::int64_t count = -1;
    EXPECT_EQ(scanner.GetDirspan("/proc", true, "*"), 0);
    EXPECT_EQ(scanner.GetTotalFileSize("/proc", "*", count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(scanner.GetDirspan("/sys/kernel", true, "*"), 0);
    EXPECT_FALSE(scanner.GetFolders("/proc").empty()); // still listed, as 0
}

TEST(FolderScanner, DeepTreeWithFewOpenFiles)
{
    TempTree tree;
    constexpr int kDepth = 2000; // "d/" each: the deepest path stays just under PATH_MAX
    tree.Chain("d", kDepth, 1);

    struct rlimit saved;
    ::getrlimit(RLIMIT_NOFILE, &saved);
    struct rlimit tight = saved;
    tight.rlim_cur = 64; // far fewer than the tree's levels
    ::setrlimit(RLIMIT_NOFILE, &tight);
    TFolderScanner scanner;
    const Size total = scanner.GetDirspan(tree.Root(), true, "*");
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(total, kDepth);
    EXPECT_EQ(scanner.FolderCache.size(), static_cast<std::size_t>(kDepth));
}

TEST(FolderScanner, CancelRecordsOnlyCompletedSubfolders)
{
    TempTree tree;
    MakeRandomTree(tree, 11);
    std::mt19937 random(3);
    for (unsigned threads : {1u, 2u, 8u}) {
        for (int round = 0; round < 6; ++round) {
            TFolderScanner scanner;
            scanner.Threads = threads;
            // Cancel when a random folder is about to be listed, as a click
            // lands at any moment of a walk.
            const std::size_t stopAt = random() % 40;
            std::atomic<std::size_t> listed{0};
            scanner.BeforeListing = [&](const std::string &) {
                if (listed.fetch_add(1) == stopAt)
                    scanner.CancelRequested = true;
            };
            scanner.GetDirspan(tree.Root(), true, "*");
            for (const auto &[path, record] : scanner.FolderCache)
                EXPECT_EQ(record.GetFilterSize("*"), OracleTotal(path))
                    << "partial total recorded for " << path << " with " << threads << " threads";
            // A later run finishes the job from what was recorded.
            scanner.BeforeListing = nullptr;
            scanner.CancelRequested = false;
            EXPECT_EQ(scanner.GetDirspan(tree.Root(), true, "*"), OracleTotal(tree.Root()));
        }
    }
}

TEST(FolderScanner, FolderRemovedDuringWalk)
{
    TempTree tree;
    tree.File("W/a/f", 10);
    tree.File("W/b/g", 20);
    tree.File("W/c/h", 40);
    TFolderScanner scanner;
    scanner.Threads = 1;
    // When the first subfolder is reached, its two brothers go, and a file
    // takes the place of one.
    std::string first;
    scanner.BeforeListing = [&](const std::string &path) {
        if (!first.empty() || path == tree.Path("W/"))
            return;
        first = path;
        for (const char *name : {"a", "b", "c"}) {
            const std::string other = tree.Path(std::string("W/") + name + "/");
            if (other != first)
                fs::remove_all(other);
        }
        if (first != tree.Path("W/c/"))
            tree.File("W/c", 1);
        else
            tree.File("W/b", 1);
    };
    const Size total = scanner.GetDirspan(tree.Path("W"), true, "*");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(total, OracleTotal(first));
    for (const char *name : {"a/", "b/", "c/"}) {
        const std::string path = tree.Path(std::string("W/") + name);
        EXPECT_EQ(scanner.FolderCache.at(path).GetFilterSize("*"), path == first ? total : 0) << path;
    }
}

} // namespace
