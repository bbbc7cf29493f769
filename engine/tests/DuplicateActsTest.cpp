// Acting on copies: the kept copy's bytes never change, a copy that is no
// longer one is never touched (whatever its hash said when it was read),
// a replacement is all or nothing, and Undo brings trashed copies back.
#include "AsNobody.h"
#include "DuplicateActs.h"
#include "DuplicateCandidates.h"
#include "DuplicateSearch.h"
#include "FileBytes.h"
#include "FolderScanner.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Uses lstat, so a symbolic link is told by its own inode and not by its target's. When lstat
// fails, st keeps the zeros it was set to, and the result is no inode of a live file.
ino_t InodeOf(const std::string &path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_ino;
}

// 200,003 bytes, so the byte that a test alters at offset 100,000 lies deep in the file, far from
// both its head and its end.
const std::string kBytes = std::string(200'000, 'd') + "end";

// Three copies under data/, found by a real walk and search.
struct TCopies {
    TempTree Tree;
    TActPlaces Places;
    TDuplicateGroup Group;

    // Home and data are siblings in the tree, so what goes to the trash under home is not met
    // again by a walk of data. The paths in Group are relative to data, which is why Act hands
    // Data() over with them.
    TCopies()
    {
        Tree.Folder("home/.local/share");
        WriteBytes(Tree.Path("data/keep"), kBytes);
        WriteBytes(Tree.Path("data/a/copy"), kBytes);
        WriteBytes(Tree.Path("data/b/copy"), kBytes);
        // UTIME_OMIT leaves the access time alone. The modification time becomes 1,000,000 seconds
        // after the epoch, in January 1970, far older than the two copies just written, so "keep"
        // sorts to index 0, the index that Act names as the kept copy.
        const timespec old[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
        ::utimensat(AT_FDCWD, Tree.Path("data/keep").c_str(), old, 0);
        // Starts from the real places and points the two home folders into the tree; without this
        // the trash of whoever runs the tests would be used.
        Places = CurrentActPlaces();
        Places.Home = Tree.Path("home");
        Places.DataHome = Tree.Path("home/.local/share");
        TFolderScanner scanner;
        // Shared, because the scanner feeds it during the walk while the test still needs it
        // afterwards to take the files out.
        auto candidates = std::make_shared<TDuplicateCandidates>(Data());
        scanner.Sinks.push_back(candidates);
        scanner.GetDirspan(Data(), false, "*");
        // O_PATH is enough here: the descriptor serves as the base for opening the relative paths
        // and is not read itself.
        const int root = ::open(Data().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        TDuplicateProgress progress;
        std::atomic<bool> cancel{false};
        TDuplicateResult found = FindDuplicates(root, candidates->Take(), {}, progress, cancel);
        ::close(root);
        EXPECT_EQ(found.Groups.size(), 1u);
        if (!found.Groups.empty())
            Group = found.Groups.front();
        EXPECT_EQ(Group.Copies.front().Path, "keep") << "the oldest comes first";
    }
    std::string Data() const { return Tree.Path("data"); }

    // Keeps index 0 and acts on the rest, so the outcomes come in group order: a/copy first, then
    // b/copy. With cancelled set, the flag is already up before the act begins.
    std::vector<TCopyOutcome> Act(TCopyAct act, bool cancelled = false)
    {
        TCopyActProgress progress;
        std::atomic<bool> cancel{cancelled};
        return ActOnCopies(Data(), Group, 0, act, Places, progress, cancel);
    }
};

struct TActCase {
    const char *Name;
    TCopyAct Act;
};
// Cloning is absent because its result depends on the file system under the temporary folder; two
// tests of its own cover it.
const TActCase kActs[] = {{"to the trash", TCopyAct::Trash}, {"hard links", TCopyAct::HardLink}};

TEST(DuplicateActs, EachCopyButTheKeptOneIsActedOnAndTheKeptBytesStay)
{
    for (const TActCase &c : kActs) {
        SCOPED_TRACE(c.Name);
        // A fresh tree for each act, since the act before has used up its copies.
        TCopies t;
        // Taken before the act: equal bytes alone would also hold for a kept file that had been
        // rewritten or swapped for another with the same contents.
        const ino_t kept = InodeOf(t.Tree.Path("data/keep"));
        const std::vector<TCopyOutcome> outcomes = t.Act(c.Act);
        ASSERT_EQ(outcomes.size(), 2u);
        for (const TCopyOutcome &outcome : outcomes)
            EXPECT_TRUE(outcome.Done) << outcome.Path << ": " << outcome.Message;
        EXPECT_EQ(ReadBytes(t.Tree.Path("data/keep")), kBytes);
        EXPECT_EQ(InodeOf(t.Tree.Path("data/keep")), kept);
        for (const char *copy : {"data/a/copy", "data/b/copy"}) {
            if (c.Act == TCopyAct::Trash) {
                EXPECT_FALSE(Exists(t.Tree.Path(copy)));
            } else {
                EXPECT_EQ(InodeOf(t.Tree.Path(copy)), kept) << "one file, two names";
            }
        }
        // Nothing left beside them under a name of the act's own.
        for (const auto &entry : fs::recursive_directory_iterator(t.Data()))
            EXPECT_EQ(entry.path().filename().string().find(".dirspan-"), std::string::npos) << entry.path();
    }
}

TEST(DuplicateActs, UndoBringsTheTrashedCopiesBack)
{
    TCopies t;
    // The outcomes of the act are themselves what Undo works from: each carries the place in the
    // trash that its copy went to, so they must be held until the restore.
    const std::vector<TCopyOutcome> trashed = t.Act(TCopyAct::Trash);
    ASSERT_EQ(trashed.size(), 2u);
    ASSERT_TRUE(trashed[0].Done && trashed[1].Done);
    const std::vector<TCopyOutcome> restored = RestoreCopies(trashed);
    ASSERT_EQ(restored.size(), 2u);
    for (const TCopyOutcome &back : restored) {
        EXPECT_TRUE(back.Done) << back.Message;
        // Path in an outcome opens as it stands, unlike the paths in Group, which need the
        // searched folder before them.
        EXPECT_EQ(ReadBytes(back.Path), kBytes);
        // The info file has to go along with the trashed file, or the trash would go on listing an
        // entry with nothing behind it.
        EXPECT_FALSE(Exists(back.Trashed.InfoPath()));
    }
}

// The hash said equal when it was read; the bytes are compared again
// before anything is done, and a copy that differs now is left as it is,
// even when its size and time say nothing changed.
TEST(DuplicateActs, ACopyWhoseBytesChangedSinceTheSearchIsLeftAsItIs)
{
    for (const TActCase &c : kActs) {
        SCOPED_TRACE(c.Name);
        TCopies t;
        std::string changed = kBytes;
        changed[100'000] = 'X';
        struct stat before {};
        ::stat(t.Tree.Path("data/a/copy").c_str(), &before);
        {
            // Opened for both reading and writing so that the one byte is changed in place. An
            // output stream alone would truncate the file, and the size would then give the change
            // away.
            std::fstream in(t.Tree.Path("data/a/copy"), std::ios::in | std::ios::out | std::ios::binary);
            in.seekp(100'000);
            in.put('X');
        }
        // Puts the modification time back to the nanosecond, so size, inode and modification time
        // are what the walk saw. The change time cannot be set this way, but the bytes are what
        // this test is about.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, t.Tree.Path("data/a/copy").c_str(), times, 0);
        const std::vector<TCopyOutcome> outcomes = t.Act(c.Act);
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_FALSE(outcomes[0].Done);
        EXPECT_NE(outcomes[0].Message.find("no longer a copy"), std::string::npos) << outcomes[0].Message;
        EXPECT_EQ(ReadBytes(t.Tree.Path("data/a/copy")), changed);
        // One refused copy does not stop the rest: b/copy still equals the kept file and is dealt
        // with.
        EXPECT_TRUE(outcomes[1].Done) << outcomes[1].Message;
        EXPECT_EQ(ReadBytes(t.Tree.Path("data/keep")), kBytes);
    }
}

TEST(DuplicateActs, NothingIsDoneWhenTheKeptCopyChanged)
{
    for (const TActCase &c : kActs) {
        SCOPED_TRACE(c.Name);
        TCopies t;
        // Both other copies still equal each other, yet with the kept file different neither may
        // go: trashing them could lose contents that exist nowhere else in the group.
        WriteBytes(t.Tree.Path("data/keep"), "something else");
        for (const TCopyOutcome &outcome : t.Act(c.Act)) {
            EXPECT_FALSE(outcome.Done);
            EXPECT_NE(outcome.Message.find("Nothing was done"), std::string::npos) << outcome.Message;
            EXPECT_EQ(ReadBytes(outcome.Path), kBytes);
        }
    }
}

// A replacement that cannot be finished leaves the copy as it was and no
// half-made file beside it: here the folder of one copy takes no new name.
TEST(DuplicateActs, AReplacementThatFailsLeavesEveryFileAsItWas)
{
    // Root passes permission checks, so the mode set below would stop nothing and the replacement
    // would succeed.
    DIRSPAN_RUN_AS_NOBODY();
    TCopies t;
    // Without write permission on the folder no entry in it can be made, renamed or removed, while
    // its files can still be read and compared. The mode is put back right after the act, before
    // any ASSERT can return early.
    ASSERT_EQ(::chmod(t.Tree.Path("data/b").c_str(), 0555), 0);
    const std::vector<TCopyOutcome> outcomes = t.Act(TCopyAct::HardLink);
    ::chmod(t.Tree.Path("data/b").c_str(), 0755);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].Done) << outcomes[0].Message;
    EXPECT_FALSE(outcomes[1].Done);
    // Different inodes show that b/copy is still a file of its own and was not linked to the kept
    // one.
    EXPECT_NE(InodeOf(t.Tree.Path("data/b/copy")), InodeOf(t.Tree.Path("data/keep")));
    EXPECT_EQ(ReadBytes(t.Tree.Path("data/b/copy")), kBytes);
    // The single entry is the copy itself; a half-made link left behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.Tree.Path("data/b")), fs::directory_iterator()), 1);
}

TEST(DuplicateActs, ClonesWhereTheFileSystemCannotLeaveTheCopies)
{
    TCopies t;
    // Opened for reading, not with O_PATH as for the search: an O_PATH descriptor refuses reads
    // and ioctls.
    const int fd = ::open(t.Data().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool canClone = CanClone(fd);
    ::close(fd);
    if (canClone)
        GTEST_SKIP() << "the temporary folder's file system clones";
    const ino_t before = InodeOf(t.Tree.Path("data/a/copy"));
    for (const TCopyOutcome &outcome : t.Act(TCopyAct::Clone)) {
        EXPECT_FALSE(outcome.Done);
        EXPECT_NE(outcome.Message.find("cannot clone"), std::string::npos) << outcome.Message;
    }
    // The same inode as before means that no new file was put under the copy's name, not even one
    // with equal bytes.
    EXPECT_EQ(InodeOf(t.Tree.Path("data/a/copy")), before);
    for (const auto &entry : fs::recursive_directory_iterator(t.Data()))
        EXPECT_EQ(entry.path().filename().string().find(".dirspan-"), std::string::npos) << entry.path();
}

TEST(DuplicateActs, CopiesInAFolderOfTheSystemOrAfterCancelAreLeft)
{
    TCopies t;
    // Told by where it really is, whichever way the folder searched is named.
    t.Places.PackageFolders = {t.Tree.Path("data/a")};
    // The folder is now reachable by two names. The package folder is given as data/a while the
    // copy is asked for as via/a/copy, so comparing the two as text would find no match.
    t.Tree.Link(t.Data(), "via");
    TCopyActProgress progress;
    std::atomic<bool> cancel{false};
    const std::vector<TCopyOutcome> outcomes =
        ActOnCopies(t.Tree.Path("via"), t.Group, 0, TCopyAct::Trash, t.Places, progress, cancel);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[0].Done);
    EXPECT_NE(outcomes[0].Message.find("folder of the system"), std::string::npos) << outcomes[0].Message;
    EXPECT_TRUE(outcomes[1].Done) << outcomes[1].Message;

    // A new tree, since the first one has already lost b/copy to the trash.
    TCopies again;
    for (const TCopyOutcome &outcome : again.Act(TCopyAct::Trash, true))
        EXPECT_FALSE(outcome.Done);
    EXPECT_TRUE(Exists(again.Tree.Path("data/a/copy")));
}

TEST(DuplicateActs, TheCacheForgetsTheFoldersOfWhatWasDone)
{
    TCopies t;
    TFolderScanner scanner;
    // This walk fills the cache with one entry for each folder, keyed by its full path with a
    // slash at the end; the two assertions make sure there is something to forget.
    scanner.GetDirspan(t.Data(), false, "*");
    ASSERT_TRUE(scanner.FolderCache.contains(t.Data() + "/a/"));
    ASSERT_TRUE(scanner.FolderCache.contains(t.Data() + "/b/"));
    // Makes the act refuse b/copy and trash a/copy, so that one call yields both kinds of outcome
    // for the cache to tell apart.
    t.Places.PackageFolders = {t.Tree.Path("data/b")};
    CopiesActedOn(scanner, t.Act(TCopyAct::Trash));
    EXPECT_FALSE(scanner.FolderCache.contains(t.Data() + "/a/")) << "a copy left it";
    EXPECT_TRUE(scanner.FolderCache.contains(t.Data() + "/b/")) << "nothing left it";
}

// Where the file system clones, a clone takes the copy's place and shares
// the kept file's blocks: checked on a real btrfs made in a file.
TEST(DuplicateActs, ACloneSharesTheKeptFilesBlocksWhereTheFileSystemClones)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system that clones needs root";
    if (std::system("command -v mkfs.btrfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mkfs.btrfs (btrfs-progs) to make a file system that clones";
    TempTree tree;
    const std::string image = tree.Path("btrfs.img"), mounted = tree.Path("mnt");
    tree.Folder("mnt");
    // An unnamed stream that creates the empty file and closes it at once; truncate needs a file
    // that already exists.
    std::ofstream{image};
    ASSERT_EQ(::truncate(image.c_str(), 128 << 20), 0); // btrfs needs about 110 MiB, sparse here
    if (std::system(("mkfs.btrfs -q " + image + " >/dev/null 2>&1 && mount -o loop " + image + " " + mounted +
                     " >/dev/null 2>&1")
                        .c_str()) != 0)
        GTEST_SKIP() << "no btrfs could be made and mounted here (loop devices?)";
    // Declared after tree, so it is destroyed first and the mount is gone before the temporary
    // folder's own cleanup. It also runs when an ASSERT or a skip returns early. MNT_DETACH takes
    // the mount out of the tree even if something still holds it busy.
    struct TUnmount {
        std::string At;
        ~TUnmount() { ::umount2(At.c_str(), MNT_DETACH); }
    } unmount{mounted};
    const std::string data = mounted + "/data";
    WriteBytes(data + "/keep", kBytes, 1'000'000);
    WriteBytes(data + "/a/copy", kBytes);
    // Mode and times from before the act, to be compared with those of the clone that takes the
    // copy's place.
    struct stat was {};
    ::stat((data + "/a/copy").c_str(), &was);

    TFolderScanner scanner;
    auto candidates = std::make_shared<TDuplicateCandidates>(data);
    scanner.Sinks.push_back(candidates);
    scanner.GetDirspan(data, false, "*");
    const int root = ::open(data.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    TDuplicateProgress found;
    std::atomic<bool> cancel{false};
    const TDuplicateResult result = FindDuplicates(root, candidates->Take(), {}, found, cancel);
    ::close(root);
    ASSERT_EQ(result.Groups.size(), 1u);
    const int probe = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(CanClone(probe));
    ::close(probe);

    TCopyActProgress progress;
    // Index 0 is kept, so a group of two gives one outcome, the one for a/copy.
    const std::vector<TCopyOutcome> outcomes =
        ActOnCopies(data, result.Groups[0], 0, TCopyAct::Clone, CurrentActPlaces(), progress, cancel);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].Done) << outcomes[0].Message;
    EXPECT_EQ(ReadBytes(data + "/a/copy"), kBytes);
    EXPECT_EQ(ReadBytes(data + "/keep"), kBytes);
    struct stat now {};
    ::stat((data + "/a/copy").c_str(), &now);
    EXPECT_NE(now.st_ino, InodeOf(data + "/keep")) << "a file of its own, not a second name";
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec) << "the copy's times stay";
    // Its blocks are the kept file's.
    const int fd = ::open((data + "/a/copy").c_str(), O_RDONLY | O_CLOEXEC);
    // A fiemap ends in an array of extents with no size of its own, so the buffer adds room for
    // one extent after the header. The alignment makes the cast below valid for a plain char
    // array.
    alignas(fiemap) char buffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto *map = reinterpret_cast<fiemap *>(buffer);
    map->fm_length = FIEMAP_MAX_OFFSET;
    // Has the file's data written out before it is mapped; data still waiting in memory may have
    // no place on disk to report.
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    ASSERT_EQ(::ioctl(fd, FS_IOC_FIEMAP, map), 0) << std::strerror(errno);
    ::close(fd);
    // One extent was asked for and one must come back, or the flag read next would belong to an
    // empty entry.
    ASSERT_EQ(map->fm_mapped_extents, 1u);
    EXPECT_TRUE(map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED);
    for (const auto &entry : fs::recursive_directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find(".dirspan-"), std::string::npos) << entry.path();
}

} // namespace
