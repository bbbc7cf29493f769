#include "FilterMerge.h"
#include "FilterStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    TFilterStore a, b;
    FilterLines inA = a.Load(place_);
    FilterLines inB = b.Load(place_);

    inA[0] = "Music=*.mp3;*.ogg";
    inA.insert(inA.begin() + 1, "Video=*.mkv");
    inB[1] = "DOCS=*.txt;*.md"; // a name is the same name in any case
    inB.pop_back();

    EXPECT_TRUE(a.Save(inA).Written);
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
    EXPECT_FALSE(store.Save(lines).Written);
    EXPECT_EQ(Read(File()), "Music=*.flac\n");
}

TEST_F(FilterStore, WhatCannotBeMergedIsKeptAsBackupAndSaid)
{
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
        fs::remove(File() + ".bak");
        Write(File(), c.start);
        TFilterStore store;
        store.Load(place_);
        Write(File(), c.outside);
        const TFilterSaveResult result = store.Save(c.mine);
        EXPECT_TRUE(result.Written);
        EXPECT_NE(result.Notice.find(File() + ".bak"), std::string::npos) << result.Notice;
        EXPECT_EQ(LoadFilterFile(File()), c.result);
        EXPECT_EQ(Read(File() + ".bak"), c.outside);
    }
}

TEST_F(FilterStore, SaveKeepsTheLineEndsTheFileHad)
{
    const struct {
        const char *what;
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
    const std::string dead = File() + ".tmp-" + std::to_string(child) + "-0";
    const std::string alive = File() + ".tmp-" + std::to_string(::getpid()) + "-7";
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

TEST(FilterMerge, EditsWinWhereMadeAndTheirsElsewhere)
{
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
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->Lines, c.merged);
        EXPECT_EQ(merged->OverrodeTheirs, c.overrode);
    }
    EXPECT_FALSE(MergeFilterEdits({"A=1"}, {"A=1", "a=2"}, {"A=1"})) << "names differing in case only";
}

} // namespace
