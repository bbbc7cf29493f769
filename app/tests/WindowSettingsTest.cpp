/*
 * Tests the saving and loading of the window state through real files, each in a TempTree of its
 * own. Where a saved state is read back, a second TWindowSettings on the same path does it, so
 * that the values come from the disk and not from the object that wrote them. FullState supplies
 * the state to save and ExpectSame compares it field by field. Loads that might never end run in a
 * child process, which can report only through its exit status.
 */
#include "WindowSettings.h"

#include "InChild.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TWindowState FullState()
{
    TWindowState state;
    state.Geometry = QRect(120, 80, 900, 640);
    state.Maximized = true;
    state.TreeWidth = 260;
    state.FilterName = "Pictures";
    state.SizeOnDisk = true;
    // A name that is not UTF-8 must come back byte for byte.
    state.LastFolder = "/home/me/caf\xe9";
    // The last entry holds a space, "=", ";" and ",", which a reader of key=value text could take
    // for separators. A hex escape takes in every hex digit after it, so \xe9 has to stay the last
    // thing in its literal.
    state.RecentFolders = {"/home/me/caf\xe9", "/srv/data", "/a b=c;d,e"};
    return state;
}

// Uses EXPECT, so one run reports every field that differs. A field added to TWindowState goes
// unchecked until it is added here and in FullState.
void ExpectSame(const TWindowState &a, const TWindowState &b)
{
    EXPECT_EQ(a.Geometry, b.Geometry);
    EXPECT_EQ(a.Maximized, b.Maximized);
    EXPECT_EQ(a.TreeWidth, b.TreeWidth);
    EXPECT_EQ(a.FilterName, b.FilterName);
    EXPECT_EQ(a.SizeOnDisk, b.SizeOnDisk);
    EXPECT_EQ(a.LastFolder, b.LastFolder);
    EXPECT_EQ(a.RecentFolders, b.RecentFolders);
}

} // namespace

TEST(WindowSettings, RoundTripInAFolderMadeOnTheWay)
{
    TempTree tree;
    const std::string file = tree.Path("config/dirspan/dirspan.conf");
    TWindowSettings settings(file);
    ASSERT_TRUE(settings.Save(FullState())) << settings.Problem();
    TWindowSettings again(file);
    ExpectSame(again.Load(), FullState());
    EXPECT_EQ(again.Problem(), "");
    // Nothing left beside it from the writing.
    EXPECT_EQ(std::distance(fs::directory_iterator(tree.Path("config/dirspan")), fs::directory_iterator()), 1);
}

TEST(WindowSettings, AMissingFileGivesTheUsualStart)
{
    TempTree tree;
    TWindowSettings settings(tree.Path("none/dirspan.conf"));
    ExpectSame(settings.Load(), TWindowState{});
    EXPECT_EQ(settings.Problem(), "");
}

TEST(WindowSettings, ADamagedFileIsIgnoredSaidAndKeptAside)
{
    // An array and not a pointer, because the text starts with a zero byte: a std::string made
    // from a pointer would be empty. Its size is 16 with the closing zero, so the case takes 15
    // bytes.
    static const char kBinary[] = "\x00\xff\x13[\x01garbage\n\x7f=";
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"binary", std::string(kBinary, sizeof kBinary - 1)},
        {"another program's file", "[General]\nColour=blue\n"},
        {"a later format", "Format=99\n[Analysis]\nLastFolder=/x\n"},
        {"cut short", "Format=1\n[Window\n"},
    };
    for (const auto &c : cases) {
        TempTree tree;
        const std::string file = tree.Path("dirspan.conf");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load reads it.
        std::ofstream(file, std::ios::binary) << c.text;
        TWindowSettings settings(file);
        ExpectSame(settings.Load(), TWindowState{});
        EXPECT_NE(settings.Problem(), "") << c.what;
        ASSERT_TRUE(settings.Save(FullState())) << c.what;
        // Looked for only after both Load and Save, so the test does not settle which of them sets
        // the damaged file aside.
        EXPECT_TRUE(fs::exists(file + ".damaged")) << c.what;
        TWindowSettings again(file);
        ExpectSame(again.Load(), FullState());
    }
}

TEST(WindowSettings, ValuesOutOfShapeAreLeftAtTheirDefaults)
{
    TempTree tree;
    const std::string file = tree.Path("dirspan.conf");
    // The format line is a good one, so the file itself is accepted and each value is judged
    // alone. -5 is a proper number and still has to be dropped.
    std::ofstream(file) << "Format=1\n[Window]\nGeometry=wide\nTreeWidth=-5\nMaximized=perhaps\n";
    TWindowSettings settings(file);
    const TWindowState state = settings.Load();
    EXPECT_FALSE(state.Geometry.has_value());
    EXPECT_FALSE(state.TreeWidth.has_value());
    EXPECT_FALSE(state.Maximized);
}

TEST(WindowSettings, ResetRemovesTheFile)
{
    TempTree tree;
    const std::string file = tree.Path("dirspan.conf");
    TWindowSettings settings(file);
    ASSERT_TRUE(settings.Save(FullState()));
    EXPECT_TRUE(settings.Reset());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(settings.Reset()) << "nothing to forget is no failure";
}

TEST(WindowSettings, TheUsualPlaceFollowsXdgConfigHome)
{
    const char *saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer only
    // tells an unset variable from an empty one.
    const std::string before = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    // EXPECT and not ASSERT: a failure must still reach the lines below that restore the variable
    // for the tests that follow.
    EXPECT_EQ(TWindowSettings::DefaultFile(), "/somewhere/config/dirspan/dirspan.conf");
    if (saved)
        ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(WindowSettings, RecentFoldersNewestFirstEachOnceAtMostTen)
{
    std::vector<std::string> recent;
    // Adds /f0 to /f11, so the two oldest, /f0 and /f1, fall off the end.
    for (int i = 0; i < 12; ++i)
        recent = WithRecentFolder(recent, "/f" + std::to_string(i));
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/f11");
    EXPECT_EQ(recent.back(), "/f2");
    // /f5 is already in the list, so it moves to the front and nothing is pushed out.
    recent = WithRecentFolder(recent, "/f5");
    EXPECT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent[0], "/f5");
    EXPECT_EQ(recent[1], "/f11");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "/f5"), 1);
}

TEST(WindowSettings, AFifoInTheFilesPlaceIsRefusedNamedAndLeftAlone)
{
    TempTree tree;
    const std::string file = tree.Path("dirspan.conf");
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // In a child, so that a regression fails on its time limit instead of
    // waiting for a writer forever.
    const std::optional<int> ended = ExitStatusInChild([&] {
        // Each check has its own exit code, so the parent's comparison with 0 shows which one
        // failed.
        TWindowSettings settings(file);
        const TWindowState state = settings.Load();
        if (state.Geometry || !state.RecentFolders.empty())
            return 1;
        if (settings.Problem().find("not a regular file") == std::string::npos)
            return 2;
        if (settings.Save(FullState()) || settings.Problem().find("not a regular file") == std::string::npos)
            return 3;
        return 0;
    });
    ASSERT_TRUE(ended) << "the settings waited on the FIFO";
    EXPECT_EQ(*ended, 0);
    EXPECT_TRUE(fs::is_fifo(file)) << "written over";
}

TEST(WindowSettings, HostileValuesAreBounded)
{
    std::string many;
    for (int i = 1; i <= 12; ++i)
        many += std::to_string(i) + "\\Path=/f" + std::to_string(i) + "\n";
    struct Case {
        const char *what;
        std::string text;
        bool geometryKept;
        std::size_t recent;
    };
    // The lists hold 12 entries whatever size they claim: 3 gives 3, two thousand million gives
    // the limit of 10, and -7 gives none. At the end of int, the right edge, 2147483647 + 800 - 1,
    // would overflow.
    const Case cases[] = {
        {"a usual file", "Format=1\n[Window]\nGeometry=@Rect(120 80 900 640)\n[RecentFolders]\n" + many + "size=3\n",
         true, 3},
        {"a huge list size", "Format=1\n[RecentFolders]\n" + many + "size=2000000000\n", false, 10},
        {"a negative list size", "Format=1\n[RecentFolders]\n" + many + "size=-7\n", false, 0},
        {"a place at the end of int", "Format=1\n[Window]\nGeometry=@Rect(2147483647 2147483647 800 600)\n", false, 0},
        {"a place at the start of int", "Format=1\n[Window]\nGeometry=@Rect(-2147483648 -2147483648 800 600)\n", false, 0},
        {"a size of 2^31", "Format=1\n[Window]\nGeometry=@Rect(0 0 2147483647 2147483647)\n", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const std::string file = tree.Path("dirspan.conf");
        std::ofstream(file) << c.text;
        // In a child with a time limit: a list size taken at its word
        // would keep the loading busy for many minutes.
        const std::optional<int> ended = ExitStatusInChild([&] {
            const TWindowState state = TWindowSettings(file).Load();
            // Bit 0 tells whether a geometry was kept, the bits above it the list's length: the
            // usual file gives 1 | 3 << 1 = 7. An exit status keeps only 8 bits, so the length is
            // capped at 60, for 121 at most; uncapped, 128 folders would come out as 0.
            return (state.Geometry ? 1 : 0) | static_cast<int>(std::min<std::size_t>(state.RecentFolders.size(), 60) << 1);
        });
        ASSERT_TRUE(ended) << "loading did not end";
        EXPECT_EQ((*ended & 1) != 0, c.geometryKept);
        EXPECT_EQ(static_cast<std::size_t>(*ended >> 1), c.recent);
    }
}
