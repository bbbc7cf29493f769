// dirspan-report --duplicates: the groups a script reads, exactly, and the
// files it could not read named with the exit status that says so.
#include "FileBytes.h"
#include "RunReport.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Write(const TempTree &tree, const std::string &relative, const std::string &bytes, time_t modified)
{
    WriteBytes(tree.Path(relative), bytes, modified);
}

// Copies kept oldest first, one of them in the folder itself; a name with a
// tab and one with a newline; a second name of a file; a copy the pattern
// leaves out.
void MakeTree(const TempTree &tree)
{
    // Equal in size but not in bytes, so "a/same size.jpg" joins the group of photos if sizes
    // alone are compared.
    const std::string photo(9000, 'p'), other(9000, 'q');
    // The times, not the order of writing, give the expected order: 1000, 2000, 2500, 3000 puts
    // a/photo.jpg first and b/photo.jpg last.
    Write(tree, "b/photo.jpg", photo, 3000);
    Write(tree, "a/photo.jpg", photo, 1000);
    Write(tree, "a/tab\there.jpg", photo, 2000);
    Write(tree, "top.jpg", photo, 2500);
    Write(tree, "a/same size.jpg", other, 1000);
    Write(tree, "c/1.jpg", "tiny", 1000);
    Write(tree, "c/new\nline.jpg", "tiny", 500);
    fs::create_hard_link(tree.Path("c/1.jpg"), tree.Path("c/2.jpg"));
    // The oldest of the "tiny" files, so it would head the second group if the pattern let it
    // through.
    Write(tree, "c/left out.txt", "tiny", 100);
}

// Each record is the group's number, the size of one copy and the path, with tabs and newlines in
// names escaped. The photos come first because three spare copies free 27,000 bytes, the tiny pair
// only 4. The hard link c/2.jpg has no record, as it shares the contents of c/1.jpg.
TEST(ReportDuplicates, TsvGivesARecordPerCopyTheMostReclaimableGroupFirst)
{
    TempTree tree;
    MakeTree(tree);
    const TResult result =
        RunProgram({DIRSPAN_REPORT, tree.Root(), "--duplicates", "--pattern", "*.jpg", "--tsv", "--no-history"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string r = tree.Root();
    EXPECT_EQ(result.out, "1\t9000\t" + r + "/a/photo.jpg\n" +    //
                              "1\t9000\t" + r + "/a/tab\\there.jpg\n" + //
                              "1\t9000\t" + r + "/top.jpg\n" +           //
                              "1\t9000\t" + r + "/b/photo.jpg\n" +      //
                              "2\t4\t" + r + "/c/new\\nline.jpg\n" +    //
                              "2\t4\t" + r + "/c/1.jpg\n");
    EXPECT_EQ(result.err, "");
}

// 27,008 bytes divided by 1,024 is 26.375, shown as 26.38 Kb. The hard link adds nothing to it.
// Paths are relative to the folder here, and the tab in a name is expected as it is, where the TSV
// form escapes it.
TEST(ReportDuplicates, TextEndsWithWhatCouldBeReclaimed)
{
    TempTree tree;
    MakeTree(tree);
    const TResult result = RunProgram({DIRSPAN_REPORT, tree.Root(), "--duplicates", "--no-history"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("  a/photo.jpg\n  a/tab\there.jpg\n  top.jpg\n  b/photo.jpg\n"), std::string::npos) << result.out;
    // 3 × 9,000 + 2 × 4 (the .txt copy counts without a pattern).
    EXPECT_TRUE(result.out.ends_with("Reclaimable: 26.38 Kb\n")) << result.out;
}

// Runs the report as user 65534, since root would read the file whatever its mode. The copy it
// cannot open must be named on standard error and be absent from the records, while the remaining
// copies are still reported with status 3.
TEST(ReportDuplicates, AFileThatCannotBeReadIsNamedAndSetsTheStatus)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the unreadable file is made for an unprivileged user, which needs root to switch to";
    TempTree tree;
    MakeTree(tree);
    ::chmod(tree.Root().c_str(), 0755);
    // The other user must be able to enter each folder, or the files in it would fail too and hide
    // what is tested.
    for (const char *folder : {"a", "b", "c"})
        ::chmod(tree.Path(folder).c_str(), 0755);
    // Only regular files get 0644, as a folder without its execute bits could not be entered. The
    // mode 0 for b/photo.jpg has to come after this loop, which would otherwise make it readable
    // again.
    for (const auto &entry : fs::recursive_directory_iterator(tree.Root()))
        if (entry.is_regular_file())
            ::chmod(entry.path().c_str(), 0644);
    ::chmod(tree.Path("b/photo.jpg").c_str(), 0);
    const TResult result =
        RunProgram({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", DIRSPAN_REPORT, tree.Root(),
                    "--duplicates", "--pattern", "*.jpg", "--tsv", "--no-history"});
    // An error from setpriv itself says nothing about the report, so the test is skipped, not
    // failed.
    if (result.err.find("setpriv") != std::string::npos)
        GTEST_SKIP() << "cannot run as an unprivileged user here: " << result.err;
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.err.find("cannot read '" + tree.Path("b/photo.jpg") + "'"), std::string::npos) << result.err;
    // The other two copies are still a group.
    EXPECT_NE(result.out.find("1\t9000\t" + tree.Path("a/photo.jpg") + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("b/photo.jpg"), std::string::npos);
}

// Options that cannot go with --duplicates end with status 2 and a message that names it.
TEST(ReportDuplicates, RefusesWhatHasNoContentsToRead)
{
    TempTree tree;
    // The first element spells out its type so that the list's type can be deduced; the bare
    // braces after it follow that type.
    for (const std::vector<std::string> &extra :
         {std::vector<std::string>{"--largest", "3"}, {"--types"}, {"--compare"}, {"--export", tree.Path("x")}}) {
        std::vector<std::string> argv{DIRSPAN_REPORT, tree.Root(), "--duplicates"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const TResult result = RunProgram(argv);
        EXPECT_EQ(result.status, 2) << extra[0];
        EXPECT_NE(result.err.find("--duplicates"), std::string::npos) << result.err;
    }
    // The scan file does not exist, so the expected message also shows that the combination is
    // refused before a failure to open the file is reported.
    const TResult scan = RunProgram({DIRSPAN_REPORT, "--scan", tree.Path("x"), "--duplicates"});
    EXPECT_EQ(scan.status, 2);
    EXPECT_NE(scan.err.find("a saved scan does not hold"), std::string::npos) << scan.err;
}

} // namespace
