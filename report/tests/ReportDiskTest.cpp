// The report's totals where the disk itself has a say: unreadable folders,
// the space files take on the disk, and other file systems, each against
// what du says of the same tree.
#include "HistoryDatabase.h"
#include "ReportFixture.h"
#include "RunReport.h"
#include "TempTree.h"
#include "TestMount.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders that cannot be read: named on standard error, exit status 3, the
// printed lines unchanged. Needs an unprivileged user, as root reads all.
TEST(DirspanReport, UnreadableFoldersAreNamedAndChangeTheStatus)
{
    TempTree tree;
    MakeFixture(tree);
    tree.File("Locked/inner/secret.jpg", 4000);
    ::chmod(tree.Root().c_str(), 0755);
    ::chmod(tree.Path("Locked").c_str(), 0);
    std::vector<std::string> asNobody;
    if (geteuid() == 0)
        asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    std::vector<std::string> text = asNobody, tsv = asNobody;
    text.insert(text.end(), {DIRSPAN_REPORT, tree.Root()});
    tsv.insert(tsv.end(), {DIRSPAN_REPORT, tree.Root(), "--tsv", "--no-history"});
    // A count history the unprivileged user can keep.
    TempTree state;
    ::chmod(state.Root().c_str(), 0777);
    const TResult shown = RunProgram(text, {{"XDG_STATE_HOME=" + state.Root()}}), records = RunProgram(tsv);
    ::chmod(tree.Path("Locked").c_str(), 0755);
    if (shown.err.find("setpriv") != std::string::npos || shown.err.starts_with("cannot start"))
        GTEST_SKIP() << "cannot run as an unprivileged user here: " << shown.err;

    const std::string message = "dirspan-report: cannot read '" + tree.Path("Locked") + "': Permission denied\n";
    for (const TResult &result : {shown, records}) {
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, message);
    }
    const std::vector<std::string> lines = SplitLines(shown.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Total Size: 10.41 Kb"); // what could be read; no extra line
    EXPECT_TRUE(lines[3].find("Could not read") == std::string::npos);
    EXPECT_NE(records.out.find("0\t" + tree.Path("Locked") + "\n"), std::string::npos) << records.out;
    // Kept with its mark: a later change against it is only a bound.
    THistoryDatabase history(state.Path("dirspan/history.sqlite"));
    const std::vector<TCountTime> times = history.CountTimes(tree.Root(), "*", TMeasure::FileSize);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(history.FolderTotal(tree.Path("Locked"), "*", TMeasure::FileSize, times[0]), (TCountRow{tree.Path("Locked"), 0, 1}));
    EXPECT_EQ(history.FolderTotal(tree.Root(), "*", TMeasure::FileSize, times[0])->Unreadable, 1);
}

// --disk-usage per subfolder against du -s -B1, which counts each hard link
// once per argument.
TEST(DirspanReport, DiskUsageAgreesWithDu)
{
    TempTree tree;
    MakeFixture(tree);
    tree.SparseFile("Images/disk.img", std::int64_t(1) << 32);
    tree.File("Backup/day1/data", 70000);
    tree.Folder("Backup/day2");
    ASSERT_EQ(::link(tree.Path("Backup/day1/data").c_str(), tree.Path("Backup/day2/data").c_str()), 0);
    const TResult result = RunProgram({DIRSPAN_REPORT, tree.Root(), "--tsv", "--disk-usage"});
    ASSERT_EQ(result.status, 0) << result.err;
    int checked = 0;
    for (const std::string &line : SplitLines(result.out)) {
        const std::size_t tab = line.find('\t');
        const std::string path = line.substr(tab + 1);
        if (path.starts_with("*"))
            continue;
        const TResult du = RunProgram({"du", "-s", "-B1", path});
        EXPECT_EQ(line.substr(0, tab), du.out.substr(0, du.out.find('\t'))) << path;
        ++checked;
    }
    EXPECT_EQ(checked, 7);
}

// Other file systems are left out with -x: du -x agrees where a mount has a
// device of its own, and a bind mount, which du -x enters, is left out too.
TEST(DirspanReport, OneFileSystemLeavesOutMountsAsDuDoes)
{
    TempTree tree;
    tree.File("a/f", 100);
    tree.File("src/data", 70000);
    tree.Folder("tmp");
    tree.Folder("bind");
    TestMount tmpfs("none", tree.Path("tmp"), "tmpfs", 0);
    TestMount bind(tree.Path("src"), tree.Path("bind"), nullptr, MS_BIND);
    if (!tmpfs.Error().empty() || !bind.Error().empty())
        GTEST_SKIP() << "cannot mount here (" << tmpfs.Error() << bind.Error() << "): needs root";
    tree.File("tmp/t", 5000);
    const auto rows = [&](std::vector<std::string> options) {
        std::vector<std::string> argv{DIRSPAN_REPORT, tree.Root(), "--tsv", "--no-history"};
        argv.insert(argv.end(), options.begin(), options.end());
        const TResult result = RunProgram(argv);
        EXPECT_EQ(result.status, 0) << result.err;
        std::map<std::string, std::string> bytes;
        for (const std::string &line : SplitLines(result.out))
            bytes[line.substr(line.find('\t') + 1)] = line.substr(0, line.find('\t'));
        return bytes;
    };
    const auto du = [&](const std::string &path) {
        const std::string out = RunProgram({"du", "-x", "-s", "-B1", path}).out;
        return out.substr(0, out.find('\t'));
    };
    std::map<std::string, std::string> crossing = rows({});
    EXPECT_EQ(crossing[tree.Path("tmp")], "5000");
    EXPECT_EQ(crossing[tree.Path("bind")], "70000");
    for (const char *x : {"-x", "--one-file-system"}) {
        SCOPED_TRACE(x);
        std::map<std::string, std::string> one = rows({x});
        EXPECT_EQ(one[tree.Path("a")], "100");
        EXPECT_EQ(one[tree.Path("src")], "70000");
        EXPECT_EQ(one[tree.Path("tmp")], "0");
        EXPECT_EQ(one[tree.Path("bind")], "0");
        one = rows({x, "--disk-usage"});
        for (const char *folder : {"a", "src"})
            EXPECT_EQ(one[tree.Path(folder)], du(tree.Path(folder))) << folder;
        EXPECT_EQ(one[tree.Path("tmp")], "0");
        EXPECT_NE(du(tree.Path("bind")), "0"); // where du -x counts twice
        EXPECT_EQ(one[tree.Path("bind")], "0");
    }
    const TResult text = RunProgram({DIRSPAN_REPORT, tree.Root(), "-x", "--disk-usage", "--no-history"});
    EXPECT_EQ(SplitLines(text.out).at(1), "Filter: All files (size on disk, one file system)");
    // A saved scan says so of the folders it leaves out, as ncdu -x does.
    const TResult exported = RunProgram({DIRSPAN_REPORT, tree.Root(), "-x", "--export", "-", "--quiet"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::size_t marked = 0;
    for (std::size_t at = 0; (at = exported.out.find("\"excluded\":\"otherfs\"", at)) != std::string::npos; ++at)
        ++marked;
    EXPECT_EQ(marked, 2u);
    EXPECT_EQ(exported.out.find("\"t\""), std::string::npos);
    const TResult scan = RunProgram({DIRSPAN_REPORT, "--scan", "-", "-x"});
    EXPECT_EQ(scan.status, 2);
    EXPECT_NE(scan.err.find("--one-file-system is for a walk of the disk"), std::string::npos) << scan.err;
}

} // namespace
