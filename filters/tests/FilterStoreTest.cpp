/*
 * Checks how several windows share one filter file without losing each other's edits. A store
 * remembers what it loaded; on saving, that base, the window's lines and what is on disk by then
 * are merged, and a conflict leaves the disk version in a .bak file with a notice. Two stores in
 * one process play two windows in most tests, while the race between savers uses real processes.
 * Further tests cover the lock between savers, line ends, links and leftover temporary files, and
 * the last one checks the merge rules alone.
 */
#include "AsNobody.h"
#include "FilterMerge.h"
#include "FilterStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FilterSet;
namespace fs = std::filesystem;

namespace {

// Each store stands for one window on the same filter file.
class FilterStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dirspan-filter-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // A fixed place has no default list and no folder to be made, so the tests see the effect
        // of the store on this one file.
        place_ = FixedFilterPlace(FilterFilePath(folder_.string()));
    }
    void TearDown() override { fs::remove_all(folder_); }

    static void Write(const fs::path &path, std::string_view bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string Read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    const std::string &File() const { return place_.File; }
    bool HasBackup() const { return fs::exists(File() + ".bak"); }

    fs::path folder_;
    TFilterPlace place_;
};

TEST_F(FilterStore, TwoWindowsEditingDifferentFiltersKeepBothEdits)
{
    Write(File(), "Music=*.mp3\r\nDocs=*.txt\r\nImages=*.jpg\r\n");
    // Both load before either saves, so they share the same base of three filters.
    TFilterStore a, b;
    FilterLines inA = a.Load(place_);
    FilterLines inB = b.Load(place_);

    inA[0] = "Music=*.mp3;*.ogg";
    inA.insert(inA.begin() + 1, "Video=*.mkv");
    inB[1] = "DOCS=*.txt;*.md"; // a name is the same name in any case
    inB.pop_back();

    EXPECT_TRUE(a.Save(inA).Written);
    // The file now holds A's edit, which differs from what B loaded. B changed Docs and removed
    // Images, A changed Music and added Video; no filter was touched by both, so all four edits go
    // in and there is nothing to report.
    const TFilterSaveResult second = b.Save(inB);
    EXPECT_TRUE(second.Written);
    EXPECT_TRUE(second.Merged);
    EXPECT_EQ(second.Notice, "");
    EXPECT_EQ(Read(File()), "Music=*.mp3;*.ogg\r\nVideo=*.mkv\r\nDOCS=*.txt;*.md\r\n");
    EXPECT_FALSE(HasBackup());
}

TEST_F(FilterStore, AChangeOnDiskSurvivesACloseWithoutEdits)
{
    Write(File(), "Music=*.mp3\r\n");
    TFilterStore store;
    const FilterLines lines = store.Load(place_);
    Write(File(), "Music=*.flac\n");
    // The lines equal those loaded, so the store writes nothing. Writing them back would undo the
    // change made on disk in the meantime.
    EXPECT_FALSE(store.Save(lines).Written);
    EXPECT_EQ(Read(File()), "Music=*.flac\n");
}

TEST_F(FilterStore, WhatCannotBeMergedIsKeptAsBackupAndSaid)
{
    // The file's content at loading, what another program then writes, this window's lines, and
    // the list expected in the file after the save.
    const struct {
        const char *what;
        std::string start, outside;
        FilterLines mine, result;
    } cases[] = {
        {"both changed one filter: this window's edit wins", "Music=*.mp3\r\nDocs=*.txt\r\n",
         "Music=*.ogg\r\nDocs=*.txt\r\n", {"Music=*.flac", "Docs=*.txt"}, {"Music=*.flac", "Docs=*.txt"}},
        {"lines without a name cannot be told apart", "a\r\nb\r\n", "a\r\nb\r\nc\r\n", {"a", "x"}, {"a", "x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The backup of the previous case has to go, or a save that made none could pass on the
        // old one.
        fs::remove(File() + ".bak");
        Write(File(), c.start);
        TFilterStore store;
        // Loading before the outside write fixes the base at the start text. The result is not
        // needed; the window's lines come from the table.
        store.Load(place_);
        Write(File(), c.outside);
        const TFilterSaveResult result = store.Save(c.mine);
        EXPECT_TRUE(result.Written);
        // The edit wins, but the user has to learn where the other version went, so the notice
        // names the backup file.
        EXPECT_NE(result.Notice.find(File() + ".bak"), std::string::npos) << result.Notice;
        EXPECT_EQ(LoadFilterFile(File()), c.result);
        EXPECT_EQ(Read(File() + ".bak"), c.outside);
    }
}

TEST_F(FilterStore, SaveKeepsTheLineEndsTheFileHad)
{
    const struct {
        const char *what;
        // Leaving this empty means that there is no file, which differs from an empty file.
        std::optional<std::string> start; // nothing: no file yet
        std::string saved;
    } cases[] = {
        {"LF", "A=1\nB=2\n", "A=1\nB=2\nNew=*\n"},
        {"CR", "A=1\rB=2", "A=1\rB=2\rNew=*\r"},
        {"CR LF", "A=1\r\nB=2\r\n", "A=1\r\nB=2\r\nNew=*\r\n"},
        {"no line end yet", "A=1", "A=1\r\nNew=*\r\n"},
        {"new file", std::nullopt, "New=*\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(File());
        if (c.start)
            Write(File(), *c.start);
        TFilterStore store;
        FilterLines lines = store.Load(place_);
        lines.push_back("New=*");
        EXPECT_TRUE(store.Save(lines).Written);
        EXPECT_EQ(Read(File()), c.saved);
    }
}

TEST_F(FilterStore, ALinkedFileIsWrittenInPlaceWithItsLineEnds)
{
    Write(folder_ / "real.txt", "A=1\n");
    fs::create_symlink("real.txt", File());
    TFilterStore store;
    // The line end has to be taken from the file behind the link. The link stays a link, and the
    // target gets the new line with LF.
    FilterLines lines = store.Load(place_);
    lines.push_back("B=2");
    EXPECT_TRUE(store.Save(lines).Written);
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(Read(folder_ / "real.txt"), "A=1\nB=2\n");
}

TEST_F(FilterStore, SaveRemovesTemporaryFilesOfDeadSaves)
{
    // A process that has ended and been reaped: its number is free.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // The number in the name is the process that made the file. This one has ended, so its save
    // can no longer finish and the file may go.
    const std::string dead = File() + ".tmp-" + std::to_string(child) + "-0";
    // Carries the number of this running process. Removing it could pull the file out from under a
    // save that is still writing.
    const std::string alive = File() + ".tmp-" + std::to_string(::getpid()) + "-7";
    // No process number follows the prefix, so the name does not come from a save and the file
    // must be left alone.
    const std::string other = File() + ".tmp-notes";
    for (const std::string &path : {dead, alive, other})
        Write(path, "half a save");

    TFilterStore store;
    store.Load(place_);
    EXPECT_TRUE(store.Save({"A=1"}).Written);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive)); // a save under way in a running process
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(Read(File()), "A=1\r\n");
}

// At logout every window gets SIGTERM at once, and each saves what it
// edited. Two processes, each a window that added a filter of its own, save
// at the same moment: both filters must be in the file afterwards.
TEST_F(FilterStore, TwoSavesAtTheSameMomentLoseNoEdit)
{
    // The clash depends on timing, so one clean round proves little. Many rounds make it likely
    // that a missing lock shows up.
    constexpr int rounds = 100;
    int lost = 0;
    std::string example;
    for (int round = 0; round < rounds; ++round) {
        Write(File(), "Music=*.mp3\r\n");
        // A two-way starting gate: through ready each child reports that it has loaded, and go
        // holds both back until the parent lets them start.
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] != 0)
                continue;
            ::close(ready[0]);
            ::close(go[1]);
            // Made after the fork, so each child has a store and a base of its own, just as
            // separate windows do.
            TFilterStore store;
            FilterLines lines = store.Load(place_);
            lines.push_back(std::string(i == 0 ? "Mine" : "Theirs") + "=*." + std::to_string(round));
            // Reading from go gives 0 only at the end of file, which comes when each copy of its
            // write end is closed. That is why the children close the copies they inherited.
            char byte = 0;
            // Loaded: wait until the other one has loaded too, then both save.
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 0)
                ::_exit(3);
            // A child must leave through _exit on each path: returning or throwing would carry on
            // the test run in a second process. The exit codes tell the causes apart: 2 for an
            // exception, 3 for a broken gate, 4 for a save that wrote nothing.
            try {
                ::_exit(store.Save(lines).Written ? 0 : 4);
            } catch (...) {
                ::_exit(2);
            }
        }
        ::close(ready[1]);
        ::close(go[0]);
        char byte = 0;
        // One byte from each child. The parent has closed its write end, so a child that dies
        // early brings an end of file here and not an endless wait.
        const bool bothLoaded = ::read(ready[0], &byte, 1) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(go[1]); // the end of file releases both at once
        ::close(ready[0]);
        for (const pid_t child : children) {
            int status = -1;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed, status " << status;
        }
        // Checked after both children have been released and reaped, so a failure leaves no
        // process behind.
        ASSERT_TRUE(bothLoaded);
        const std::string now = Read(File());
        const std::string suffix = "=*." + std::to_string(round) + "\r\n";
        // For round 7 this looks for "Mine=*.7" and "Theirs=*.7", each with CR LF. Their order is
        // open, since either child may save first.
        if (now.find("Mine" + suffix) == std::string::npos || now.find("Theirs" + suffix) == std::string::npos) {
            // Lost rounds are counted instead of ending the test, so the final message shows how
            // often it happens, along with one example.
            ++lost;
            example = now;
        }
    }
    EXPECT_EQ(lost, 0) << "rounds that lost an edit, of " << rounds << "; one left:\n" << example;
    EXPECT_FALSE(HasBackup()) << "edits of different filters merge without a conflict";
}

// The lock keeps savers apart; it never stands in the way of a save.
TEST_F(FilterStore, ASaveGoesOnWhenAnotherHoldsTheLockTooLong)
{
    Write(File(), "A=1\r\n");
    const TFilterFileLock stopped(File()); // a saver stopped while it held the lock
    ASSERT_TRUE(stopped.Held());
    // With a waiting time of zero the store gives up on the lock at once, which keeps the test
    // quick. The save must go through without it.
    TFilterStore store(std::chrono::milliseconds{0});
    FilterLines lines = store.Load(place_);
    lines.push_back("B=2");
    EXPECT_TRUE(store.Save(lines).Written);
    EXPECT_EQ(Read(File()), "A=1\r\nB=2\r\n");
}

TEST_F(FilterStore, InAFolderWhereNoLockFileCanBeMadeTheFolderIsLocked)
{
    DIRSPAN_RUN_AS_NOBODY();
    // The program's folder is closed to the user; the filter file beside
    // the program links to one of the user's own.
    const fs::path program = folder_ / "program";
    fs::create_directory(program);
    fs::create_directory(folder_ / "mine");
    Write(folder_ / "mine" / "filters.txt", "A=1\r\n");
    fs::create_symlink(folder_ / "mine" / "filters.txt", program / FilterFileName);
    const TFilterPlace place = FixedFilterPlace(FilterFilePath(program.string()));
    // Mode 0555 allows listing and entering but no new files, so neither a lock file nor a
    // temporary file can be made beside the link.
    ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
    // Opens the folder again however the test ends, also after a failed ASSERT or the skip below;
    // otherwise TearDown could not delete the link inside.
    struct Reopen {
        fs::path folder;
        ~Reopen() { ::chmod(folder.c_str(), 0755); }
    } reopen{program};
    if (::access(program.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user can write a folder of mode 0555";

    {
        // Both locks are taken in one process, and the second must still fail: the lock belongs to
        // its holder object and not to the process. The scope ends before the save below, so that
        // save finds the lock free.
        const TFilterFileLock first(place.File);
        const TFilterFileLock second(place.File, std::chrono::milliseconds{0});
        EXPECT_TRUE(first.Held());
        EXPECT_FALSE(second.Held()) << "two savers held the lock at once";
    }
    EXPECT_FALSE(fs::exists(FilterLockPath(place.File)));

    TFilterStore store;
    // The file itself lies in a folder the user may write to, so the save works through the link
    // although the link's own folder is closed.
    FilterLines lines = store.Load(place);
    lines.push_back("B=2");
    EXPECT_TRUE(store.Save(lines).Written);
    EXPECT_EQ(Read(folder_ / "mine" / "filters.txt"), "A=1\r\nB=2\r\n");
}

TEST(FilterMerge, EditsWinWhereMadeAndTheirsElsewhere)
{
    // Base is what the window loaded, mine its edited list, theirs what the file holds now. The
    // flag overrode is true if a change made there was thrown away for one made here.
    const struct {
        const char *what;
        FilterLines base, mine, theirs, merged;
        bool overrode;
    } cases[] = {
        {"added after the filter it follows", {"A=1", "B=2"}, {"A=1", "N=9", "B=2"}, {"B=2", "A=1", "T=3"},
         {"B=2", "A=1", "N=9", "T=3"}, false},
        {"added at the top", {"A=1"}, {"N=9", "A=1"}, {"A=1", "T=3"}, {"N=9", "A=1", "T=3"}, false},
        {"removed here, kept there", {"A=1", "B=2"}, {"B=2"}, {"A=1", "B=2", "T=3"}, {"B=2", "T=3"}, false},
        {"removed there, untouched here", {"A=1", "B=2"}, {"A=1", "B=2", "N=9"}, {"B=2"}, {"B=2", "N=9"}, false},
        {"changed here, removed there", {"A=1", "B=2"}, {"A=5", "B=2"}, {"B=2"}, {"A=5", "B=2"}, true},
        {"removed here, changed there", {"A=1", "B=2"}, {"B=2"}, {"A=7", "B=2"}, {"B=2"}, true},
        {"the same change on both sides", {"A=1"}, {"A=2"}, {"A=2"}, {"A=2"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TMergedFilters> merged = MergeFilterEdits(c.base, c.mine, c.theirs);
        // An empty result means that the lists cannot be merged by name, so it has to be ruled out
        // before the members are read.
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->Lines, c.merged);
        EXPECT_EQ(merged->OverrodeTheirs, c.overrode);
    }
    // "A" and "a" are the same name, so an edit could not be matched to one of the two lines, and
    // no merge is tried.
    EXPECT_FALSE(MergeFilterEdits({"A=1"}, {"A=1", "a=2"}, {"A=1"})) << "names differing in case only";
}

} // namespace
