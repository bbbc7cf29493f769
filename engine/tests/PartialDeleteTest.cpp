// A delete that could not remove everything leaves no total in the cache
// lower than what is left on the disk.
#include "AsNobody.h"
#include "CacheAgainstDisk.h"
#include "FolderIdentity.h"
#include "RemoveTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deletes top/a/victim after counting the tree, with something in it made
// unremovable by `pin` (which gives why it cannot, for a skip); then every
// total the cache holds, and a count answered from it, must be those of
// the disk as it is left.
void DeleteInPartAndCompare(const TempTree &tree, const std::function<std::string()> &pin)
{
    tree.File("top/a/victim/big.bin", 1000);
    tree.File("top/a/victim/gone.jpg", 200);
    tree.File("top/a/victim/sub/gone.jpg", 500);
    tree.File("top/a/victim/stuck/kept.jpg", 10);
    tree.File("top/a/other.jpg", 7);
    tree.File("top/z/w.bin", 3);
    TFolderScanner scanner;
    CountTheTree(scanner, tree);
    ASSERT_TRUE(scanner.FolderCache.contains(tree.Path("top/a/")));
    ASSERT_TRUE(scanner.FolderCache.contains(tree.Path("top/a/victim/")));

    if (const std::string why = pin(); !why.empty())
        GTEST_SKIP() << why;
    const TActPlaces places = PlacesWithHomeIn(tree);
    TFolderIdentity victim;
    std::string why;
    ASSERT_TRUE(CaptureFolderIdentity(tree.Path("top/a/victim"), victim, why)) << why;
    const TRemoveOutcome outcome = RemoveTree(victim, places);
    ASSERT_EQ(outcome.Refusal, "");
    ASSERT_FALSE(outcome.Complete());
    ASSERT_EQ(OracleTotal(tree.Path("top/a/victim")), 10);
    scanner.FolderRemoved(victim.Path, outcome);

    ExpectTheCacheHoldsTheDisk(scanner, tree.Root());
    for (const char *filter : kCachedFilters) {
        SCOPED_TRACE(filter);
        TFolderCount inside;
        CountFolder(scanner, tree.Path("top/a"), true, filter, inside, {});
        for (const TFolderRow &row : inside.Rows)
            EXPECT_EQ(row.Total, OracleTotal(row.Path, filter)) << row.Path;
    }
}

// Sets or clears the immutable flag (chattr +i); errno on failure.
bool SetImmutable(const std::string &path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
}

TEST(PartialDelete, AnImmutableFileLeftBehindLeavesNoTotalTooLow)
{
    TempTree tree;
    const std::string kept = tree.Path("top/a/victim/stuck/kept.jpg");
    struct TUnpin {
        std::string Path;
        ~TUnpin() { SetImmutable(Path, false); } // or the tree cannot go
    } unpin{kept};
    DeleteInPartAndCompare(tree, [&]() -> std::string {
        if (::geteuid() != 0)
            return "making a file immutable needs root";
        if (!SetImmutable(kept, true))
            return std::string("this file system has no immutable files: ") + std::strerror(errno);
        return {};
    });
}

TEST(PartialDelete, AFolderThatCannotBeEmptiedLeavesNoTotalTooLow)
{
    DIRSPAN_RUN_AS_NOBODY();
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may remove anything; runs as nobody";
    TempTree tree;
    struct TOpen {
        std::string Path;
        ~TOpen() { ::chmod(Path.c_str(), 0755); } // or the tree cannot go
    } reopen{tree.Path("top/a/victim/stuck")};
    DeleteInPartAndCompare(tree, [&]() -> std::string {
        ::chmod(reopen.Path.c_str(), 0555); // listed, nothing removed from it
        return {};
    });
}

} // namespace
