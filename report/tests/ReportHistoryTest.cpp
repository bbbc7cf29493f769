#include "CountChange.h"
#include "HistoryClock.h"
#include "HistoryDatabase.h"
#include "ReportInChild.h"
#include "RunReport.h"
#include "TempTree.h"
#include "TestMount.h"
#include "Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string StateOf(const TempTree &state)
{
    return "XDG_STATE_HOME=" + state.Root();
}

TEST(DirspanReportHistory, KeepsItsCountUnlessToldNot)
{
    TempTree tree, state;
    tree.File("a/x", 100);
    tree.File("a/b/y", 10);
    const TResult kept = RunProgram({DIRSPAN_REPORT, tree.Root()}, {{StateOf(state)}});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_TRUE(kept.err.empty()) << kept.err;
    const std::string file = state.Path("dirspan/history.sqlite");
    THistoryDatabase history(file);
    EXPECT_EQ(history.CountTimes(tree.Root(), "*", TMeasure::FileSize).size(), 1u);
    const TCountTime time = history.CountTimes(tree.Root(), "*", TMeasure::FileSize).front();
    EXPECT_EQ(history.FolderTotal(tree.Root() + "/a/b", "*", TMeasure::FileSize, time)->Total, 10);
    EXPECT_EQ(history.FolderTotal(tree.Root(), "*", TMeasure::FileSize, time)->Total, 110);

    const TResult notKept = RunProgram({DIRSPAN_REPORT, "--no-history", tree.Root()}, {{StateOf(state)}});
    ASSERT_EQ(notKept.status, 0) << notKept.err;
    EXPECT_EQ(notKept.out, kept.out);
    EXPECT_EQ(history.CountTimes(tree.Root(), "*", TMeasure::FileSize).size(), 1u);
}

// A process at its thread limit (ulimit -u 1): neither the walk's workers
// nor the history's writer get a thread, nor those of a saved scan's walk.
// The report still prints its totals and keeps its count, and saves the
// scan, all on its one thread. The limit binds only users other than root:
// root runs the report as nobody.
TEST(DirspanReportHistory, AtTheThreadLimitTheCountIsPrintedKeptAndSaved)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's runtime needs a thread of its own";
#endif
    TempTree tree, state;
    tree.File("a/x", 100);
    tree.File("a/b/y", 10);
    tree.File("c/z", 5);
    ::chmod(tree.Root().c_str(), 0755);
    ::chmod(state.Root().c_str(), 0777);
    const auto limited = [&](std::vector<std::string> arguments) {
        std::vector<std::string> command;
        if (geteuid() == 0)
            command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        command.insert(command.end(), {"prlimit", "--nproc=1", DIRSPAN_REPORT});
        command.insert(command.end(), arguments.begin(), arguments.end());
        // LeakSanitizer's check at exit needs a thread too.
        return RunProgram(command, {{StateOf(state), "ASAN_OPTIONS=detect_leaks=0"}});
    };
    const TResult result = limited({tree.Root()});
    if (result.err.find("setpriv") != std::string::npos || result.err.find("prlimit") != std::string::npos ||
        result.err.starts_with("cannot start"))
        GTEST_SKIP() << "cannot run the report as an unprivileged user at the thread limit here: " << result.err;

    const TResult plain = RunProgram({DIRSPAN_REPORT, tree.Root(), "--no-history"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, plain.out);
    THistoryDatabase history(state.Path("dirspan/history.sqlite"));
    const std::vector<TCountTime> times = history.CountTimes(tree.Root(), "*", TMeasure::FileSize);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(history.FolderTotal(tree.Path("a/b"), "*", TMeasure::FileSize, times[0])->Total, 10);
    EXPECT_EQ(history.FolderTotal(tree.Root(), "*", TMeasure::FileSize, times[0])->Total, 115);

    const TResult saved = limited({tree.Root(), "--threads", "4", "--export", state.Path("scan.json"), "--quiet"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    const TResult read = RunProgram({DIRSPAN_REPORT, "--scan", state.Path("scan.json"), "--tsv"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, RunProgram({DIRSPAN_REPORT, tree.Root(), "--tsv", "--no-history"}).out);
}

TEST(DirspanReportHistory, ComparesWithTheLastCountOrTheOneOfADate)
{
    TempTree tree, state;
    tree.File("keep/a", 1000);
    tree.File("grow/b", 100);
    tree.File("grow/c", 500);
    tree.File("new-name/y", 70);
    tree.File("partial/z", 5);
    tree.File("loose", 40);
    const std::string root = tree.Root();
    const TCountTime now = SystemNow();
    {
        // Two earlier counts, as earlier runs would have left them: a month
        // ago and twelve days ago.
        THistoryDatabase history(state.Path("dirspan/history.sqlite"));
        TCountBatch old{now - 30 * 86400, "*", TMeasure::FileSize, root,
                        {{root, 900, 0}, {root + "/keep", 800, 0}, {root + "/grow", 50, 0}}};
        ASSERT_TRUE(history.Write(old, now, {}).Ok());
        TCountBatch recent{now - 12 * 86400, "*", TMeasure::FileSize, root,
                           {{root, 1255, 1},
                            {root + "/keep", 1000, 0},
                            {root + "/grow", 100, 0},
                            {root + "/gone", 50, 0},
                            {root + "/old-name", 70, 0},
                            {root + "/partial", 5, 1}}};
        ASSERT_TRUE(history.Write(recent, now, {}).Ok());
    }
    const TResult last =
        RunProgram({DIRSPAN_REPORT, root, "--tsv", "--compare", "--no-history"}, {{StateOf(state)}});
    ASSERT_EQ(last.status, 0) << last.err;
    std::vector<std::string> lines = SplitLines(last.out);
    std::sort(lines.begin(), lines.end());
    // The earlier count's own files: its total beyond its subfolders' (30);
    // the one folder it could not read lay in "partial", so that is exact.
    EXPECT_EQ(lines, (std::vector<std::string>{"1000\t0\t" + root + "/keep",
                                               "40\t+10\t*" + root,
                                               "5\t<=0\t" + root + "/partial",
                                               "600\t+500\t" + root + "/grow",
                                               "70\tnew\t" + root + "/new-name"}));

    // The count of a date: the last one made by the end of that day.
    char day[16];
    const std::time_t monthAgo = static_cast<std::time_t>(now - 30 * 86400);
    std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&monthAgo));
    const TResult dated =
        RunProgram({DIRSPAN_REPORT, "--compare", day, "--tsv", "--no-history", root}, {{StateOf(state)}});
    ASSERT_EQ(dated.status, 0) << dated.err;
    lines = SplitLines(dated.out);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"1000\t+200\t" + root + "/keep",
                                               "40\t-10\t*" + root,
                                               "5\tnew\t" + root + "/partial",
                                               "600\t+550\t" + root + "/grow",
                                               "70\tnew\t" + root + "/new-name"}));

    // The text form: a column before the bars and the date in the title.
    const TResult text = RunProgram({DIRSPAN_REPORT, "--compare", "--no-history", root}, {{StateOf(state)}});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::string arrow = "   \xC2\xBB   ";
    auto column = [](const std::string &change) { return std::string(19 - change.size(), ' ') + change + "  "; };
    EXPECT_EQ(SplitLines(text.out),
              (std::vector<std::string>{root, "Filter: All files", "Total Size: 1.67 Kb",
                                        "Compared with the count of " + CountDateText(now - 12 * 86400),
                                        column("unchanged") + "1000.00 Bytes" + arrow + "keep",
                                        column("+500.00 Bytes") + " 600.00 Bytes" + arrow + "grow",
                                        column("new") + "  70.00 Bytes" + arrow + "new-name",
                                        column("+10.00 Bytes") + "  40.00 Bytes" + arrow + "1 files",
                                        column("at most +0.00 Bytes") + "   5.00 Bytes" + arrow + "partial"}));
}

TEST(DirspanReportHistory, NothingToCompareWithAndBadDates)
{
    TempTree tree, state;
    tree.File("a/x", 7);
    const TResult none = RunProgram({DIRSPAN_REPORT, tree.Root(), "--tsv", "--compare"}, {{StateOf(state)}});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "7\t\t" + tree.Root() + "/a\n");
    EXPECT_NE(none.err.find("no earlier count"), std::string::npos) << none.err;

    for (const char *date : {"2026-13-01", "2026-02-30", "2026-12-03T25:00", "2026-12-3"}) {
        const TResult bad = RunProgram({DIRSPAN_REPORT, "--compare", date, tree.Root()}, {{StateOf(state)}});
        EXPECT_EQ(bad.status, 2) << date;
        EXPECT_NE(bad.err.find("--compare needs a date"), std::string::npos) << bad.err;
    }
    // Without a date, the next argument is the folder.
    const TResult folderAfter = RunProgram({DIRSPAN_REPORT, "--compare", tree.Root(), "--tsv"}, {{StateOf(state)}});
    EXPECT_EQ(folderAfter.status, 0) << folderAfter.err;
}

TEST(DirspanReportHistory, AHistoryThatCannotBeKeptChangesNothingElse)
{
    TempTree tree, state;
    tree.File("a/x", 7);
    state.File("dirspan", 1); // a file where the folder should be
    const TResult plain = RunProgram({DIRSPAN_REPORT, tree.Root(), "--no-history"}, {{StateOf(state)}});
    const TResult result = RunProgram({DIRSPAN_REPORT, tree.Root()}, {{StateOf(state)}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain.out);
    const std::vector<std::string> said = SplitLines(result.err);
    ASSERT_EQ(said.size(), 1u) << result.err;
    EXPECT_TRUE(said[0].starts_with("dirspan-report: Count history not saved: ")) << said[0];
}

} // namespace

// The totals come first: a history at a memory limit, or in place of a
// FIFO, costs the history's rows only. The memory limit is met by the
// report's own run in a child of this test, where the first allocation of
// the rows fails; the FIFO by the program under timeout(1), which turns a
// regression that waits forever into a failure.
TEST(DirspanReportHistory, AtAMemoryLimitOrAFifoTheTotalsArePrintedAndTheHistoryIsSaidLost)
{
    TempTree tree;
    tree.File("a/x", 7);
    tree.File("b/y", 3);
    struct Case {
        const char *what;
        bool fifo;
        std::string said;
    };
    const Case cases[] = {
        {"out of memory at the history's rows", false, "dirspan-report: Count history not saved: out of memory"},
        {"a FIFO in the history's place", true, "not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempTree state;
        if (c.fifo) {
            ASSERT_EQ(::mkdir(state.Path("dirspan").c_str(), 0700), 0);
            ASSERT_EQ(::mkfifo(state.Path("dirspan/history.sqlite").c_str(), 0600), 0);
        }
        const std::vector<std::string> env = {StateOf(state)};
        const TResult plain = RunProgram({DIRSPAN_REPORT, tree.Root(), "--no-history"}, {env});
        TResult result;
        if (c.fifo) {
            result = RunProgram({"timeout", "60", DIRSPAN_REPORT, tree.Root()}, {env});
        } else {
            const TReportInChild run = RunReportOutOfMemoryAtHistoryRows({tree.Root()}, ChildEnvironment(env));
            ASSERT_TRUE(run.status) << "the report did not end";
            result = {*run.status, run.out, run.err};
        }
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, plain.out);
        // The bars show the subfolders' names, the title the folder.
        EXPECT_NE(result.out.find("Total Size: 10.00 Bytes"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("»   a\n"), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
}
