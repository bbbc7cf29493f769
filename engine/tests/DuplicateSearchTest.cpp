// The duplicate search must group exactly the files whose bytes are equal:
// a group too many would have the user throw away a file that is no copy,
// a group too few would hide space. Checked against a grouping by the
// files' whole contents, read apart from the search.
#include "DuplicateCandidates.h"
#include "DuplicateSearch.h"
#include "FileBytes.h"
#include "FolderScanner.h"
#include "HungMount.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TGroups = std::set<std::set<std::string>>;

std::string Bytes(std::size_t size, char fill, std::size_t seed = 0)
{
    std::string s(size, fill);
    for (std::size_t i = 0; i < size; i += 97)
        s[i] = static_cast<char>('a' + (i / 97 + seed) % 26);
    return s;
}

// The tree where sieves go wrong: copies of one content at three places;
// same size, other content; the same first 4 KiB with another tail; a small
// file's copies (its head is all of it); a file with two names beside a
// copy of it; empty files; a link to a copy; a FIFO.
void MakeTrickyTree(const TempTree &tree)
{
    const std::string big = Bytes(300'000, 'x');
    WriteBytes(tree.Path("a/photo.jpg"), big);
    WriteBytes(tree.Path("b/photo copy.jpg"), big);
    WriteBytes(tree.Path("b/c/photo.jpg"), big);
    WriteBytes(tree.Path("a/same size.jpg"), Bytes(300'000, 'y'));
    std::string tail = big;
    tail[200'000] ^= 1;
    WriteBytes(tree.Path("c/same head.jpg"), tail);
    WriteBytes(tree.Path("c/same head again.jpg"), tail);
    WriteBytes(tree.Path("small/1.txt"), "hello\n");
    WriteBytes(tree.Path("small/2.txt"), "hello\n");
    WriteBytes(tree.Path("small/3.txt"), "hellO\n");
    WriteBytes(tree.Path("linked/one"), Bytes(10'000, 'l'));
    fs::create_hard_link(tree.Path("linked/one"), tree.Path("linked/other name"));
    WriteBytes(tree.Path("linked/copy"), Bytes(10'000, 'l'));
    WriteBytes(tree.Path("empty/1"), "");
    WriteBytes(tree.Path("empty/2"), "");
    fs::create_symlink(tree.Path("a/photo.jpg"), tree.Path("a/link.jpg"));
    ::mkfifo(tree.Path("a/fifo").c_str(), 0600);
}

// Every regular file of a byte or more, one name of each (the first in
// path order), grouped by its whole contents.
TGroups GroupsByContents(const std::string &root)
{
    std::map<std::pair<dev_t, ino_t>, std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        struct stat st;
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
            continue;
        const std::string relative = fs::relative(entry.path(), root).string();
        auto [at, added] = names.try_emplace({st.st_dev, st.st_ino}, relative);
        if (!added && relative < at->second)
            at->second = relative;
    }
    std::map<std::string, std::set<std::string>> byContents;
    for (const auto &[inode, name] : names)
        byContents[ReadBytes(root + "/" + name)].insert(name);
    TGroups groups;
    for (const auto &[bytes, paths] : byContents)
        if (paths.size() >= 2)
            groups.insert(paths);
    return groups;
}

// The search's groups, with each file of several names under its first.
TGroups GroupsOf(const TDuplicateResult &result)
{
    TGroups groups;
    for (const TDuplicateGroup &group : result.Groups) {
        std::set<std::string> paths;
        for (const TContentFile &copy : group.Copies)
            paths.insert(copy.Path);
        groups.insert(paths);
    }
    return groups;
}

std::vector<TContentFile> Walk(const std::string &root, const std::string &filter = "*")
{
    TFolderScanner scanner;
    auto candidates = std::make_shared<TDuplicateCandidates>(root);
    scanner.Sinks.push_back(candidates);
    scanner.GetDirspan(root, false, filter);
    EXPECT_TRUE(candidates->Complete());
    return candidates->Take();
}

struct TFolder {
    int Fd;
    explicit TFolder(const std::string &path) : Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~TFolder() { ::close(Fd); }
};

TDuplicateResult Search(const std::string &root, std::vector<TContentFile> files, TDuplicateOptions options = {})
{
    TFolder folder(root);
    TDuplicateProgress progress;
    std::atomic<bool> cancel{false};
    TDuplicateResult result = FindDuplicates(folder.Fd, std::move(files), options, progress, cancel);
    EXPECT_EQ(progress.Read.load(), progress.ToRead.load()) << "the progress ends full";
    return result;
}

TEST(DuplicateSearch, GroupsExactlyTheFilesWhoseBytesAreEqual)
{
    TempTree tree;
    MakeTrickyTree(tree);
    for (unsigned threads : {1u, 2u, 5u}) {
        SCOPED_TRACE(threads);
        TDuplicateOptions options;
        options.Threads = threads;
        options.BufferBytes = 64 * 1024; // more reads than files: a file is read in parts
        const TDuplicateResult result = Search(tree.Root(), Walk(tree.Root()), options);
        EXPECT_EQ(GroupsOf(result), GroupsByContents(tree.Root()));
        EXPECT_FALSE(result.Cancelled);
        EXPECT_TRUE(result.Notes.empty());
        // Two of the three photos, one of the two same heads, the copy beside
        // the file of two names, one of the small files.
        EXPECT_EQ(result.Reclaimable(), 2 * 300'000 + 300'000 + 10'000 + 6);
    }
}

TEST(DuplicateSearch, TheOldestCopyComesFirstAndTheMostReclaimableGroupFirst)
{
    TempTree tree;
    WriteBytes(tree.Path("new"), Bytes(5000, 'n'));
    WriteBytes(tree.Path("old"), Bytes(5000, 'n'));
    WriteBytes(tree.Path("x/1"), Bytes(100, 'm'));
    WriteBytes(tree.Path("x/2"), Bytes(100, 'm'));
    WriteBytes(tree.Path("x/3"), Bytes(100, 'm'));
    const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("old").c_str(), times, 0), 0);
    const TDuplicateResult result = Search(tree.Root(), Walk(tree.Root()));
    ASSERT_EQ(result.Groups.size(), 2u);
    EXPECT_EQ(result.Groups[0].Copies.front().Path, "old");
    EXPECT_EQ(result.Groups[0].Reclaimable(), 5000);
    EXPECT_EQ(result.Groups[1].Reclaimable(), 200);
}

TEST(DuplicateSearch, OnlyTheFilesTheFilterChoosesAreCandidates)
{
    TempTree tree;
    MakeTrickyTree(tree);
    const std::vector<TContentFile> files = Walk(tree.Root(), "*.txt");
    for (const TContentFile &file : files)
        EXPECT_TRUE(file.Path.ends_with(".txt")) << file.Path;
    EXPECT_EQ(GroupsOf(Search(tree.Root(), files)), (TGroups{{"small/1.txt", "small/2.txt"}}));
}

// A file that is not what the walk saw when it is read leaves its group,
// and is said: whether it went, was replaced, or was written to between
// the first look and the whole read.
TEST(DuplicateSearch, AFileThatChangedLeavesItsGroupAndIsSaid)
{
    struct TCase {
        const char *Name;
        std::function<void(const TempTree &)> Change;
        TContentReadEnd Why;
    };
    const TCase cases[] = {
        {"removed", [](const TempTree &t) { fs::remove(t.Path("b/copy")); }, TContentReadEnd::Changed},
        {"replaced by another file",
         [](const TempTree &t) {
             WriteBytes(t.Path("b/new"), Bytes(50'000, 'z'));
             fs::rename(t.Path("b/new"), t.Path("b/copy"));
         },
         TContentReadEnd::Changed},
        {"written to, same size", [](const TempTree &t) { WriteBytes(t.Path("b/copy"), Bytes(50'000, 'z')); },
         TContentReadEnd::Changed},
        {"replaced by a FIFO",
         [](const TempTree &t) {
             fs::remove(t.Path("b/copy"));
             ::mkfifo(t.Path("b/copy").c_str(), 0600);
         },
         TContentReadEnd::Changed},
        {"replaced by a link to a copy",
         [](const TempTree &t) {
             fs::remove(t.Path("b/copy"));
             fs::create_symlink(t.Path("a/one"), t.Path("b/copy"));
         },
         TContentReadEnd::Changed},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TempTree tree;
        WriteBytes(tree.Path("a/one"), Bytes(50'000, 'k'));
        WriteBytes(tree.Path("a/two"), Bytes(50'000, 'k'));
        WriteBytes(tree.Path("b/copy"), Bytes(50'000, 'k'));
        const std::vector<TContentFile> files = Walk(tree.Root());
        // Changed after the heads were read, before the whole files are:
        // the second pass of reads is the second time readers start.
        int starts = 0;
        TDuplicateOptions options;
        options.Threads = 1;
        options.ThreadFactory = [&](std::function<void()> body) {
            if (++starts == 2) {
                // Another second, so that a rewrite shows in the time too.
                c.Change(tree);
                const timespec times[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
                ::utimensat(AT_FDCWD, tree.Path("b/copy").c_str(), times, AT_SYMLINK_NOFOLLOW);
            }
            return std::thread(std::move(body));
        };
        const TDuplicateResult result = Search(tree.Root(), files, options);
        EXPECT_EQ(GroupsOf(result), (TGroups{{"a/one", "a/two"}}));
        ASSERT_EQ(result.Notes.size(), 1u);
        EXPECT_EQ(result.Notes[0].Path, "b/copy");
        EXPECT_EQ(static_cast<int>(result.Notes[0].Why), static_cast<int>(c.Why));
    }
}

TEST(DuplicateSearch, WithoutThreadsTheCallerReadsAndFindsTheSame)
{
    TempTree tree;
    MakeTrickyTree(tree);
    TDuplicateOptions options;
    options.ThreadFactory = [](std::function<void()>) -> std::thread { throw std::system_error(EAGAIN, std::generic_category()); };
    EXPECT_EQ(GroupsOf(Search(tree.Root(), Walk(tree.Root()), options)), GroupsByContents(tree.Root()));
}

TEST(DuplicateSearch, CancelEndsWithNoGroupRatherThanSomeOfThem)
{
    TempTree tree;
    MakeTrickyTree(tree);
    TFolder folder(tree.Root());
    TDuplicateProgress progress;
    std::atomic<bool> cancel{true};
    const TDuplicateResult result = FindDuplicates(folder.Fd, Walk(tree.Root()), {}, progress, cancel);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_TRUE(result.Groups.empty());
}

TEST(DuplicateSearch, NeverReadsOutsideTheFolderNorThroughALink)
{
    TempTree tree;
    WriteBytes(tree.Path("outside/secret"), "secret");
    WriteBytes(tree.Path("in/file"), "secret");
    fs::create_symlink(tree.Path("outside"), tree.Path("in/way out"));
    TFolder in(tree.Path("in"));
    struct TCase {
        const char *Path;
        int Error;
    };
    for (const TCase c : {TCase{"../outside/secret", EXDEV}, TCase{"way out/secret", ELOOP},
                          TCase{"/etc/passwd", EXDEV}, TCase{"./file", 0}}) {
        SCOPED_TRACE(c.Path);
        errno = 0;
        const int fd = OpenRegularBeneath(in.Fd, c.Path);
        if (c.Error == 0) {
            EXPECT_GE(fd, 0);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_TRUE(errno == c.Error || errno == ELOOP || errno == EXDEV) << errno;
        }
        if (fd >= 0)
            ::close(fd);
    }
}

// A file on a file system that stopped answering holds up its reader, not
// the search: the file is given up after the stall time, said as such, and
// the rest is read by a reader that takes the stuck one's place.
TEST(DuplicateSearch, AFileSystemThatStopsAnsweringCostsItsFilesNotTheSearch)
{
    TempTree tree;
    tree.Folder("hung");
    WriteBytes(tree.Path("one"), "same");
    WriteBytes(tree.Path("two"), "same");
    HungMount mount(tree.Path("hung"));
    if (!mount.Error().empty())
        GTEST_SKIP() << "no FUSE file system to hang: " << mount.Error();
    std::vector<TContentFile> candidates;
    for (const char *name : {"one", "two"}) {
        struct stat st;
        ASSERT_EQ(::stat(tree.Path(name).c_str(), &st), 0);
        candidates.push_back({name, st.st_size, st.st_dev, st.st_ino,
                              st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec, st.st_nlink});
    }
    // Not looked at before: a walk there would wait too. Its size is what
    // a walk that got an answer would have said.
    candidates.insert(candidates.begin(), {"hung/file", 4, 0, 1, 0, 1});
    TDuplicateOptions options;
    options.Threads = 1; // the one reader is stuck: another must take over
    options.StallTimeout = std::chrono::milliseconds(300);
    const TDuplicateResult result = Search(tree.Root(), candidates, options);
    EXPECT_EQ(GroupsOf(result), (TGroups{{"one", "two"}}));
    ASSERT_EQ(result.Notes.size(), 1u);
    EXPECT_EQ(result.Notes[0].Path, "hung/file");
    EXPECT_EQ(result.Notes[0].Error, ETIMEDOUT);
    mount.Release(); // the reader left behind comes back, and finds its pass still there
}

} // namespace
