/*
 * Checks where the filter list is kept and what it holds before the user has one. The choice of
 * place is a plain function of gathered facts, so a table of made-up facts tests it without
 * touching the environment, and one more test gathers the facts of the running process. The
 * fixture then follows a place through its life on disk: defaults served, folder made, own file
 * saved and preferred. The last test loads the shipped default list and runs it through the real
 * name lookup and wildcard matching.
 */
#include "FilterLocation.h"

#include "CaseFold.h"
#include "FilterLines.h"
#include "Wildcard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace FilterSet;
namespace fs = std::filesystem;

namespace {

// The facts are, in order: the program's folder, whether it can be written to, the XDG config
// folder, the home folder and the data folder. The expected place gives the file, the default list
// to fall back on and whether the folder may have to be made.
struct TPlaceCase {
    const char *what;
    TFilterPlaceFacts facts;
    TFilterPlace place;
};

TEST(FilterLocation, ChoosesBesideTheProgramOrTheUsersConfigFolder)
{
    const std::string build = "/home/ann/dirspan/build/bin";
    const std::string usr = "/usr/bin";
    const std::string defaults = "/usr/share/dirspan/DirspanFilters.txt";
    // A data folder marks an installed program, and that outweighs a writable program folder: root
    // can write /usr/bin, yet the file goes to /root/.config/dirspan. Without a data folder, a
    // writable program folder wins even when XDG is set. A config folder counts if its path is
    // absolute, so XDG "cfg" falls back to the home folder, and home "ann" or "" falls back to the
    // folder of the program, with MakeFolder false.
    const TPlaceCase cases[] = {
        {"build folder", {build, true, "", "/home/ann", ""}, {build + "/DirspanFilters.txt", "", false}},
        {"build folder, XDG set", {build, true, "/home/ann/cfg", "/home/ann", ""},
         {build + "/DirspanFilters.txt", "", false}},
        {"copy in a closed folder", {"/opt/dirspan", false, "", "/home/ann", ""},
         {"/home/ann/.config/dirspan/DirspanFilters.txt", "", true}},
        {"installed", {usr, false, "", "/home/ann", "/usr/share/dirspan"},
         {"/home/ann/.config/dirspan/DirspanFilters.txt", defaults, true}},
        {"installed, XDG set", {usr, false, "/home/ann/cfg", "/home/ann", "/usr/share/dirspan"},
         {"/home/ann/cfg/dirspan/DirspanFilters.txt", defaults, true}},
        {"installed, XDG ends in a slash", {usr, false, "/home/ann/cfg/", "/home/ann", "/usr/share/dirspan"},
         {"/home/ann/cfg/dirspan/DirspanFilters.txt", defaults, true}},
        {"installed, run by root", {usr, true, "", "/root", "/usr/share/dirspan"},
         {"/root/.config/dirspan/DirspanFilters.txt", defaults, true}},
        {"installed, relative XDG is ignored", {usr, false, "cfg", "/home/ann", "/usr/share/dirspan"},
         {"/home/ann/.config/dirspan/DirspanFilters.txt", defaults, true}},
        {"home is the root folder", {"/opt/dirspan", false, "", "/", ""},
         {"/.config/dirspan/DirspanFilters.txt", "", true}},
        {"no home at all", {"/opt/dirspan", false, "", "", ""}, {"/opt/dirspan/DirspanFilters.txt", "", false}},
        {"relative home", {"/opt/dirspan", false, "", "ann", ""}, {"/opt/dirspan/DirspanFilters.txt", "", false}},
    };
    for (const TPlaceCase &c : cases) {
        SCOPED_TRACE(c.what);
        const TFilterPlace place = ChooseFilterPlace(c.facts);
        EXPECT_EQ(place.File, c.place.File);
        EXPECT_EQ(place.Defaults, c.place.Defaults);
        EXPECT_EQ(place.MakeFolder, c.place.MakeFolder);
    }
}

TEST(FilterLocation, FactsOfThisProcess)
{
    // The test program runs from the build folder: not installed.
    const TFilterPlaceFacts facts = GatherFilterPlaceFacts();
    EXPECT_EQ(facts.ExecutableFolder, ExecutableFolder());
    // An empty data folder is how "not installed" is expressed. If this fails, the message prints
    // the folder that was found.
    EXPECT_TRUE(facts.DataFolder.empty()) << facts.DataFolder;
    EXPECT_FALSE(facts.Home.empty());
}

// Gives each test an empty root folder, under which it lays out a config side and a share side of
// its own.
class FilterPlaceFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dirspan-place-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const fs::path &path, const std::string &bytes)
    {
        // The parents are made on the way, so a test can name a deep path such as
        // share/DirspanFilters.txt without preparing it.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path root_;
};

TEST_F(FilterPlaceFiles, TheDefaultListServesUntilTheUserHasAFile)
{
    TFilterPlace place;
    place.File = (root_ / "config/dirspan/DirspanFilters.txt").string();
    place.Defaults = (root_ / "share/DirspanFilters.txt").string();
    place.MakeFolder = true;

    // No file on either side is no error: the result simply says that nothing exists.
    EXPECT_FALSE(LoadFilterPlace(place).Exists); // neither is there
    Write(place.Defaults, "Images=*.jpg\r\n");
    // The user's file is still missing, so the lines come from the defaults. Loading copies
    // nothing into the config folder, which is still to be made in the next step.
    EXPECT_EQ(LoadFilterPlace(place).Lines, (FilterLines{"Images=*.jpg"}));

    PrepareFilterFolder(place);
    // Both levels are new, and each must get mode 0700. Creating folders with the usual defaults
    // would leave them readable by others under umask 022.
    EXPECT_EQ(fs::status(root_ / "config").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(root_ / "config/dirspan").permissions(), fs::perms::owner_all);
    // This leaves a file of zero bytes. It exists, so it hides the defaults; a user who deleted
    // every filter does not get the default ones back.
    SaveFilterFile(place.File, {});
    EXPECT_TRUE(LoadFilterPlace(place).Lines.empty()); // an empty file of the user's own wins
    PrepareFilterFolder(place); // already there: nothing to do
}

TEST_F(FilterPlaceFiles, AFolderThatCannotBeMadeIsAWriteError)
{
    // A regular file takes the name of the parent folder, so config/dirspan cannot be made,
    // whoever runs the test.
    Write(root_ / "config", "a file where the folder should be");
    TFilterPlace place;
    place.File = (root_ / "config/dirspan/DirspanFilters.txt").string();
    place.MakeFolder = true;
    try {
        PrepareFilterFolder(place);
        FAIL() << "no error";
    } catch (const FilterFileError &e) {
        // The error speaks of the filter file and its full path, not of the folder step that
        // failed, so it reads like any other failed save.
        EXPECT_NE(std::string(e.what()).find("Cannot write the filter file"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(place.File), std::string::npos) << e.what();
    }
    // A fixed place is never made.
    EXPECT_NO_THROW(PrepareFilterFolder(FixedFilterPlace(place.File)));
}

// The list an installed Dirspan starts with.
TEST(DefaultFilterList, NamesUniqueFiltersThatPickTheirFiles)
{
    const FilterLines lines = LoadFilterFile(DIRSPAN_DEFAULT_FILTERS);
    std::vector<std::string> names;
    // Each name is compared with all earlier ones without regard to case, because a lookup by name
    // gives the first match and a later filter of the same name could not be reached.
    for (const std::string &line : lines) {
        EXPECT_NE(line.find('='), std::string::npos) << line;
        for (const std::string &earlier : names)
            EXPECT_FALSE(NamesEqual(earlier, NameOf(line))) << "twice: " << line;
        names.push_back(NameOf(line));
    }
    // Comparing the vectors fixes the order as well as the names, and so the order in which a new
    // user meets them.
    EXPECT_EQ(names, (std::vector<std::string>{"Images", "Music", "Videos", "Documents", "Archives",
                                               "Disk images", "Source code", "Logs"}));

    // One file name tried against one filter, found by the filter's name, and whether it must
    // match.
    struct TPick {
        const char *filter, *file;
        bool picked;
    };
    // Several names are in capitals or mixed case, as cameras and other systems write them, so
    // matching has to ignore case. The false rows guard against filters that take too much:
    // clip.mp4 belongs to Videos and not to Music.
    const TPick picks[] = {
        {"Images", "IMG_0001.JPG", true},     {"Images", "holiday.jpeg", true},
        {"Images", "DSC_0042.NEF", true},     {"Images", "scan.PNG", true},
        {"Images", "song.mp3", false},        {"Music", "track01.FLAC", true},
        {"Music", "voice.m4a", true},         {"Music", "clip.mp4", false},
        {"Videos", "VID_20240101.MP4", true}, {"Videos", "00001.MTS", true},
        {"Videos", "film.mkv", true},         {"Documents", "report.pdf", true},
        {"Documents", "Sheet.XLSX", true},    {"Archives", "backup.tar.zst", true},
        {"Archives", "src.tgz", true},        {"Disk images", "debian.iso", true},
        {"Disk images", "vm.qcow2", true},    {"Source code", "main.cpp", true},
        {"Source code", "Makefile", true},    {"Logs", "syslog.log.1", true},
        {"Logs", "system@0001.journal", true}, {"Logs", "notes.txt", false},
    };
    for (const TPick &p : picks) {
        SCOPED_TRACE(std::string(p.filter) + " " + p.file);
        // The lookup gives the part after "=". An empty string from a misspelt filter name would
        // make the rows expecting a match fail.
        EXPECT_EQ(FileMatchesFilter(p.file, ValueForName(lines, p.filter)), p.picked);
    }
}

} // namespace
