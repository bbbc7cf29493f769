// dirspan-report on a tree where file systems have stopped answering (FUSE
// file systems that never answer): the rest is printed, the silent folders
// are named, and the output ends within the stall limit, although the
// kernel keeps the process until it lets the stuck thread go.
#include "Dirspan.h"
#include "HungMount.h"
#include "RunReport.h"
#include "ScanReader.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Only a report that never ends fails, however loaded the machine.
constexpr std::chrono::seconds kMargin{60};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A report under way: its standard output comes through a pipe, its
// standard error goes to a file, since the process itself, and so any
// descriptor it still has, lasts until the stuck thread is let go.
class TReportRun {
public:
    TReportRun(const std::vector<std::string> &arguments, const std::string &errFile)
    {
        int out[2];
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all{DIRSPAN_REPORT};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings{"LC_ALL=C", "PATH=/usr/bin:/bin"};
        std::vector<char *> env;
        for (std::string &e : envStrings)
            env.push_back(e.data());
        env.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~TReportRun()
    {
        if (out_ >= 0)
            ::close(out_);
    }

    // Its whole standard output, read to its end.
    std::string Output()
    {
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(out_, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }
    // Waits until one of its threads waits in a FUSE request; false if none
    // does within a while.
    bool WaitUntilInFuse() const
    {
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (int i = 0; i < 3000; ++i) {
            if (DIR *dir = ::opendir(tasks.c_str())) {
                bool found = false;
                while (const dirent *task = ::readdir(dir)) {
                    std::ifstream wchan(tasks + "/" + task->d_name + "/wchan");
                    std::string where;
                    std::getline(wchan, where);
                    found = found || where.find("fuse") != std::string::npos ||
                            where.find("request_wait_answer") != std::string::npos;
                }
                ::closedir(dir);
                if (found)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // Its exit status, once the kernel has let its stuck thread go.
    int Status()
    {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// "bytes TAB path" lines by path.
std::map<std::string, std::int64_t> TsvRows(const std::string &text)
{
    std::map<std::string, std::int64_t> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            rows[line.substr(tab + 1)] = std::stoll(line.substr(0, tab));
    }
    return rows;
}

// A tree with a file system that never answers on one subfolder and one
// deeper down, and the rest counted before they were mounted.
struct TStalledTree {
    TempTree Tree;
    TempTree Logs;
    std::int64_t A, M, Z;

    TStalledTree()
    {
        Tree.File("a/f", 1000);
        Tree.File("m/ok/f", 5000);
        Tree.File("z/f", 300);
        Tree.File("loose", 10);
        Tree.Folder("hung");
        Tree.Folder("m/x/hung");
        A = OracleTotal(Tree.Path("a"));
        M = OracleTotal(Tree.Path("m"));
        Z = OracleTotal(Tree.Path("z"));
    }
};

// Standard error names both silent folders of the tree, as the count does.
void ExpectBothSilentFoldersSaid(const TStalledTree &t, const std::string &err)
{
    for (const char *silent : {"hung", "m/x/hung"})
        EXPECT_NE(err.find("'" + t.Tree.Path(silent) + "' not responding: not counted\n"), std::string::npos)
            << err;
}

TEST(StalledReport, PrintsTheRestNamesTheSilentFoldersAndEnds)
{
    TStalledTree t;
    HungMount direct(t.Tree.Path("hung"));
    if (!direct.Error().empty())
        GTEST_SKIP() << "no FUSE file system to hang: " << direct.Error();
    HungMount deep(t.Tree.Path("m/x/hung"));
    ASSERT_EQ(deep.Error(), "");

    const std::string textErr = t.Logs.Path("text.err"), tsvErr = t.Logs.Path("tsv.err");
    const auto started = Clock::now();
    TReportRun text({t.Tree.Root(), "--stall-timeout", "1", "--no-history"}, textErr);
    const std::string out = text.Output();
    const Clock::duration took = Clock::now() - started;
    std::printf("the report's output ended after %.2f s (stall limit 1 s)\n", Seconds(took));
    EXPECT_LT(took, std::chrono::seconds(1) + kMargin);
    TReportRun tsv({t.Tree.Root(), "--stall-timeout", "1", "--no-history", "--tsv"}, tsvErr);
    const std::map<std::string, std::int64_t> rows = TsvRows(tsv.Output());

    // The rest of the tree, as counted without the report.
    EXPECT_EQ(rows, (std::map<std::string, std::int64_t>{{t.Tree.Path("a"), t.A},
                                                         {t.Tree.Path("m"), t.M},
                                                         {t.Tree.Path("z"), t.Z},
                                                         {t.Tree.Path("hung"), 0},
                                                         {"*" + t.Tree.Root(), 10}}));
    EXPECT_NE(out.find("Total Size: 6.16 Kb\n"), std::string::npos) << out; // 6310 bytes
    EXPECT_NE(out.find("0.00 Bytes   \u00bb   hung  (not responding: not counted)\n"), std::string::npos) << out;

    direct.Release();
    deep.Release();
    EXPECT_EQ(text.Status(), 3);
    EXPECT_EQ(tsv.Status(), 3);
    for (const std::string &file : {textErr, tsvErr}) {
        const std::string err = ReadAll(file);
        ExpectBothSilentFoldersSaid(t, err);
    }
}

// Ctrl+C long before the stall limit: the rows it has, the silent folder
// among them marked, and the status of a cancel.
TEST(StalledReport, AnInterruptPrintsTheRowsItHas)
{
    TStalledTree t;
    HungMount direct(t.Tree.Path("hung"));
    if (!direct.Error().empty())
        GTEST_SKIP() << "no FUSE file system to hang: " << direct.Error();
    const std::string errFile = t.Logs.Path("err");
    TReportRun run({t.Tree.Root(), "--stall-timeout", "600", "--no-history", "--tsv"}, errFile);
    ASSERT_TRUE(run.WaitUntilInFuse());
    const auto interrupted = Clock::now();
    run.Signal(SIGINT);
    const std::map<std::string, std::int64_t> rows = TsvRows(run.Output());
    const Clock::duration took = Clock::now() - interrupted;
    std::printf("the report's output ended %.2f s after Ctrl+C\n", Seconds(took));
    EXPECT_LT(took, kMargin);

    ASSERT_TRUE(rows.contains(t.Tree.Path("hung")));
    EXPECT_EQ(rows.at(t.Tree.Path("hung")), 0);
    const std::map<std::string, std::int64_t> whole{
        {t.Tree.Path("a"), t.A}, {t.Tree.Path("m"), t.M}, {t.Tree.Path("z"), t.Z}, {"*" + t.Tree.Root(), 10}};
    for (const auto &[path, total] : rows)
        if (path != t.Tree.Path("hung")) {
            EXPECT_EQ(total, whole.at(path)) << path;
        }

    direct.Release();
    EXPECT_EQ(run.Status(), 1);
    const std::string err = ReadAll(errFile);
    EXPECT_NE(err.find("'" + t.Tree.Path("hung") + "' not responding: not counted\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Cancelled\n"), std::string::npos) << err;
}

// A saved scan of the tree: the silent folders are in it without contents,
// as folders that could not be read, the file reads back, and the walk ends.
TEST(StalledReport, AnExportLeavesOutTheSilentFoldersAndEnds)
{
    TStalledTree t;
    HungMount direct(t.Tree.Path("hung"));
    if (!direct.Error().empty())
        GTEST_SKIP() << "no FUSE file system to hang: " << direct.Error();
    HungMount deep(t.Tree.Path("m/x/hung"));
    ASSERT_EQ(deep.Error(), "");

    struct Case {
        std::string threads;
        std::string target; // "-": standard output
    };
    // Their ends wait for the file systems' end, each with its standard error.
    std::vector<std::pair<std::unique_ptr<TReportRun>, std::string>> runs;
    for (const Case &c : {Case{"1", t.Logs.Path("one.json")}, Case{"3", t.Logs.Path("three.json")}, Case{"3", "-"}}) {
        SCOPED_TRACE(c.threads + " threads to " + c.target);
        const std::string errFile = t.Logs.Path(std::to_string(runs.size()) + ".err");
        const auto started = Clock::now();
        runs.emplace_back(std::make_unique<TReportRun>(std::vector<std::string>{t.Tree.Root(), "--export", c.target, "--threads", c.threads, "--stall-timeout", "1",
                        "--no-history", "--tsv"},
                       errFile), errFile);
        const std::string out = runs.back().first->Output();
        const Clock::duration took = Clock::now() - started;
        std::printf("the export's output ended after %.2f s (stall limit 1 s)\n", Seconds(took));
        EXPECT_LT(took, std::chrono::seconds(1) + kMargin);
        std::string scanFile = c.target;
        if (c.target == "-") {
            scanFile = t.Logs.Path("stdout.json");
            std::ofstream(scanFile) << out;
        }
        const TScanTree scan = LoadScan(scanFile);
        for (const char *silent : {"hung", "m/x/hung"}) {
            const std::uint32_t at = scan.FindFolder(t.Tree.Path(silent));
            ASSERT_NE(at, TScanTree::None) << silent;
            EXPECT_TRUE(scan.Entry(at).ReadError) << silent;
            EXPECT_EQ(scan.Node(at).End, at + 1) << silent << ": no contents";
        }
        EXPECT_NE(scan.FindFolder(t.Tree.Path("m/ok")), TScanTree::None);
    }
    direct.Release();
    deep.Release();
    for (auto &[run, errFile] : runs) {
        EXPECT_EQ(run->Status(), 3);
        const std::string err = ReadAll(errFile);
        ExpectBothSilentFoldersSaid(t, err);
    }
}

// The counted folder itself on a file system that does not answer: said,
// and the report ends, instead of waiting at its first look.
TEST(StalledReport, AFolderThatDoesNotAnswerItselfIsSaidAndTheReportEnds)
{
    TStalledTree t;
    for (const std::vector<std::string> &more : {std::vector<std::string>{}, {"--export", t.Logs.Path("x.json")}}) {
        HungMount direct(t.Tree.Path("hung"));
        if (!direct.Error().empty())
            GTEST_SKIP() << "no FUSE file system to hang: " << direct.Error();
        const std::string errFile = t.Logs.Path("start.err");
        std::vector<std::string> arguments{t.Tree.Path("hung"), "--stall-timeout", "1", "--no-history"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const auto started = Clock::now();
        TReportRun run(arguments, errFile);
        EXPECT_EQ(run.Output(), "");
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(1) + kMargin);
        if (!more.empty()) {
            EXPECT_NE(::access(t.Logs.Path("x.json").c_str(), F_OK), 0) << "no scan of a folder not looked at";
        }
        direct.Release();
        EXPECT_EQ(run.Status(), 3);
        EXPECT_EQ(ReadAll(errFile), "dirspan-report: '" + t.Tree.Path("hung") + "' not responding: not counted\n");
    }
}

} // namespace
