// The count shown before a delete sees what the walk that makes the totals
// sees: files of several links, a file system mounted inside, a folder that
// cannot be read.
#include "AsNobody.h"
#include "FolderCapture.h"
#include "FolderIdentity.h"
#include "FolderScanner.h"
#include "RemoveTree.h"
#include "TempTree.h"
#include "TestMount.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Names below a folder, counted independently of the engine: folders with
// the folder itself, everything else as a file; `skip` not entered.
struct TNames {
    std::int64_t Files = 0;
    std::int64_t Matched = 0;
    std::int64_t Folders = 1;
};
TNames CountNames(const std::string &folder, const std::string &filter, const std::string &skip = {})
{
    TNames names;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory() && !it->is_symlink()) {
            ++names.Folders;
            continue;
        }
        ++names.Files;
        if (filter == "*" || ::fnmatch(filter.c_str(), it->path().filename().c_str(), 0) == 0)
            ++names.Matched;
    }
    return names;
}

// The walk's own total, as a run staying on one file system shows it.
Size Counted(const std::string &folder, const std::string &filter, TMeasure measure)
{
    TFolderScanner scanner;
    scanner.OneFileSystem = true;
    scanner.KeepTotals = false;
    return scanner.GetDirspan(folder, false, filter, measure);
}

Size Total(const TTreeTally &tally, TMeasure measure)
{
    return measure == TMeasure::DiskUsage ? tally.DiskBytes : tally.Bytes;
}

Size MatchedTotal(const TTreeTally &tally, TMeasure measure)
{
    return measure == TMeasure::DiskUsage ? tally.MatchedDiskBytes : tally.MatchedBytes;
}

// Files of several links, in one folder and across two, and a link to a
// folder outside.
void MakeLinkedTree(const TempTree &tree)
{
    tree.File("t/a.jpg", 10000);
    tree.File("t/notes.txt", 700);
    tree.File("t/x/b.jpg", 30000);
    tree.File("t/x/y/c.txt", 5000);
    tree.Folder("t/empty");
    ASSERT_EQ(::link(tree.Path("t/x/b.jpg").c_str(), tree.Path("t/x/b-again.jpg").c_str()), 0);
    ASSERT_EQ(::link(tree.Path("t/x/b.jpg").c_str(), tree.Path("t/x/y/b-third.jpg").c_str()), 0);
    ASSERT_EQ(::link(tree.Path("t/a.jpg").c_str(), tree.Path("t/x/a-again.txt").c_str()), 0);
    tree.Link("/etc", "t/x/etc");
}

// Each total and count of the tally against the walk's and the names.
void ExpectAsTheWalk(const std::string &folder, const TTreeTally &tally, const std::string &filter,
                     TMeasure measure, const std::string &skip = {})
{
    const TNames names = CountNames(folder, filter, skip);
    EXPECT_EQ(tally.Files, names.Files);
    EXPECT_EQ(tally.MatchedFiles, names.Matched);
    EXPECT_EQ(tally.Folders, names.Folders);
    EXPECT_FALSE(tally.Cancelled);
    EXPECT_EQ(Total(tally, measure), Counted(folder, "*", measure));
    EXPECT_EQ(MatchedTotal(tally, measure), Counted(folder, filter, measure));
    if (measure == TMeasure::FileSize) {
        const std::int64_t inside = skip.empty() ? 0 : OracleTotal(skip);
        EXPECT_EQ(tally.Bytes, OracleTotal(folder) - inside);
        EXPECT_EQ(tally.MatchedBytes, OracleTotal(folder, filter) - (skip.empty() ? 0 : OracleTotal(skip, filter)));
    }
}

struct TCase {
    TMeasure Measure;
    std::string Filter;
};
const TCase kCases[] = {
    {TMeasure::FileSize, "*"},
    {TMeasure::FileSize, "*.jpg"},
    {TMeasure::DiskUsage, "*"},
    {TMeasure::DiskUsage, "*.jpg"},
};

TEST(DeleteTally, CountsFilesOfSeveralLinksAsTheWalkDoes)
{
    TempTree tree;
    MakeLinkedTree(tree);
    for (const TCase &c : kCases) {
        SCOPED_TRACE(c.Filter + (c.Measure == TMeasure::DiskUsage ? " on disk" : " by size"));
        const TTreeTally tally = TallyTree(Capture(tree.Path("t")), c.Filter, nullptr, c.Measure);
        ExpectAsTheWalk(tree.Path("t"), tally, c.Filter, c.Measure);
        EXPECT_EQ(tally.Unreadable, 0);
    }
    // On disk, a file of three names counts once, as du counts it.
    const std::int64_t du = DuBytes(tree.Path("t"));
    if (du >= 0) {
        EXPECT_EQ(TallyTree(Capture(tree.Path("t")), "*", nullptr, TMeasure::DiskUsage).DiskBytes, du);
    }
}

// A file system mounted inside is not the folder's: the delete does not
// enter it, the count leaves it out, and it is no folder that could not be
// read.
TEST(DeleteTally, LeavesAFileSystemMountedInsideOutAsTheWalkDoes)
{
    TempTree tree;
    MakeLinkedTree(tree);
    tree.Folder("t/x/mnt");
    const TestMount tmpfs("none", tree.Path("t/x/mnt"), "tmpfs", 0);
    if (!tmpfs.Error().empty())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.Error();
    tree.File("t/x/mnt/inside.jpg", 40000);
    tree.File("t/x/mnt/deeper/more.txt", 2000);
    for (const TCase &c : kCases) {
        SCOPED_TRACE(c.Filter + (c.Measure == TMeasure::DiskUsage ? " on disk" : " by size"));
        const TTreeTally tally = TallyTree(Capture(tree.Path("t")), c.Filter, nullptr, c.Measure);
        ExpectAsTheWalk(tree.Path("t"), tally, c.Filter, c.Measure, tree.Path("t/x/mnt"));
        EXPECT_EQ(tally.Unreadable, 0);
    }
}

// A folder the user may not list: not counted, by the tally as by the walk,
// and said so.
TEST(DeleteTally, AFolderThatCannotBeReadIsMarkedAsTheWalkMarksIt)
{
    DIRSPAN_RUN_AS_NOBODY();
    TempTree tree;
    MakeLinkedTree(tree);
    tree.File("t/shut/hidden.jpg", 9000);
    tree.File("t/shut/in/deeper.jpg", 9000);
    ASSERT_EQ(::chmod(tree.Path("t/shut").c_str(), 0), 0);
    for (const TCase &c : kCases) {
        SCOPED_TRACE(c.Filter + (c.Measure == TMeasure::DiskUsage ? " on disk" : " by size"));
        const TTreeTally tally = TallyTree(Capture(tree.Path("t")), c.Filter, nullptr, c.Measure);
        EXPECT_EQ(tally.Unreadable, 1);
        EXPECT_FALSE(tally.Cancelled);
        EXPECT_EQ(Total(tally, c.Measure), Counted(tree.Path("t"), "*", c.Measure));
        EXPECT_EQ(MatchedTotal(tally, c.Measure), Counted(tree.Path("t"), c.Filter, c.Measure));
        // What could be read, counted apart: the top's files and its other
        // folders.
        std::int64_t files = 2, matched = c.Filter == "*" ? 2 : 1, folders = 1;
        std::int64_t bytes = 10700, matchedBytes = c.Filter == "*" ? 10700 : 10000;
        for (const char *name : {"t/x", "t/empty"}) {
            const TNames names = CountNames(tree.Path(name), c.Filter);
            files += names.Files;
            matched += names.Matched;
            folders += names.Folders;
            bytes += OracleTotal(tree.Path(name));
            matchedBytes += OracleTotal(tree.Path(name), c.Filter);
        }
        EXPECT_EQ(tally.Files, files);
        EXPECT_EQ(tally.MatchedFiles, matched);
        EXPECT_EQ(tally.Folders, folders);
        if (c.Measure == TMeasure::FileSize) {
            EXPECT_EQ(tally.Bytes, bytes);
            EXPECT_EQ(tally.MatchedBytes, matchedBytes);
        }
    }
    ::chmod(tree.Path("t/shut").c_str(), 0755);
}

} // namespace
