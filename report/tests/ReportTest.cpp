#include "TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct TResult {
    int status = -1;
    std::string out, err;
};

// Runs a program with exact argument bytes (no shell) and collects its output.
TResult RunProgram(const std::vector<std::string> &argv)
{
    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe(outPipe), 0);
    EXPECT_EQ(pipe(errPipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    TResult result;
    EXPECT_EQ(spawned, 0) << argv[0];
    auto drain = [](int fd, std::string &into) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            into.append(buffer, static_cast<std::size_t>(got));
        close(fd);
    };
    drain(outPipe[0], result.out); // outputs here are small enough not to block stderr
    drain(errPipe[0], result.err);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Sums find's sizes: "%s\n" per entry.
long long SumOf(const std::string &findOutput)
{
    long long sum = 0;
    for (const std::string &line : SplitLines(findOutput))
        sum += std::stoll(line);
    return sum;
}

void MakeFixture(const TempTree &tree)
{
    tree.File("Photos/a.jpg", 3000);
    tree.File("Photos/trip/b.gif", 1200);
    tree.File("Photos/trip/c.JPG", 999);
    tree.File("Music/x.mp3", 5000);
    tree.File("Music/.hidden/y.jpg", 17);
    tree.Folder("Empty");
    tree.File("odd \xFF name/z.gif", 321);
    tree.File("-dash/w.jpg", 5);
    tree.File("loose.jpg", 40);
    tree.File("loose.txt", 60);
    tree.Link("Photos", "link-to-photos");
    tree.Link("../Music", "Photos/back-to-music");
}

// --tsv against find(1): the same sizes of every non-folder entry below each
// subfolder, links not followed, for all files and for a pattern filter.
TEST(DirspanReport, TsvAgreesWithFind)
{
    TempTree tree;
    MakeFixture(tree);
    const struct {
        std::vector<std::string> reportArgs, findArgs;
    } cases[] = {
        {{}, {"!", "-type", "d"}},
        {{"--pattern", "*.jpg;*.gif"}, {"!", "-type", "d", "(", "-name", "*.jpg", "-o", "-name", "*.gif", ")"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv{DIRSPAN_REPORT, tree.Root(), "--tsv"};
        argv.insert(argv.end(), c.reportArgs.begin(), c.reportArgs.end());
        const TResult report = RunProgram(argv);
        ASSERT_EQ(report.status, 0) << report.err;
        std::map<std::string, long long> totals;
        long long previous = -1;
        for (const std::string &line : SplitLines(report.out)) {
            const std::size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            const long long size = std::stoll(line.substr(0, tab));
            EXPECT_TRUE(previous < 0 || size <= previous) << "largest first";
            previous = size;
            totals[line.substr(tab + 1)] = size;
        }
        for (const char *sub : {"Photos", "Music", "Empty", "odd \xFF name", "-dash"}) {
            const std::string path = tree.Path(sub);
            std::vector<std::string> find{"find", path};
            find.insert(find.end(), c.findArgs.begin(), c.findArgs.end());
            find.insert(find.end(), {"-printf", "%s\\n"});
            ASSERT_TRUE(totals.contains(path)) << path;
            EXPECT_EQ(totals[path], SumOf(RunProgram(find).out)) << path;
        }
        std::vector<std::string> find{"find", tree.Root(), "-mindepth", "1", "-maxdepth", "1"};
        find.insert(find.end(), c.findArgs.begin(), c.findArgs.end());
        find.insert(find.end(), {"-printf", "%s\\n"});
        EXPECT_EQ(totals["*" + tree.Root()], SumOf(RunProgram(find).out));
        EXPECT_EQ(totals.size(), 6u); // five subfolders and the loose files
    }
}

TEST(DirspanReport, PrintsWhatTheWindowShows)
{
    TempTree tree;
    tree.File("big/a", 1536);
    tree.Folder("none");
    tree.File("f1", 10);
    tree.File("f2", 20);
    const TResult result = RunProgram({DIRSPAN_REPORT, tree.Root()});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string arrow = "   \xC2\xBB   ";
    EXPECT_EQ(SplitLines(result.out), (std::vector<std::string>{
                                          tree.Root(),
                                          "Filter: All files",
                                          "Total Size: 1.53 Kb",
                                          "    1.50 Kb" + arrow + "big",
                                          "30.00 Bytes" + arrow + "2 files",
                                          " 0.00 Bytes" + arrow + "none",
                                      }));
    EXPECT_TRUE(result.err.empty()) << "no progress when standard error is no terminal";
}

TEST(DirspanReport, NamedFilterFromTheFilterFile)
{
    TempTree tree;
    tree.File("p/a.jpg", 100);
    tree.File("p/b.txt", 1000);
    tree.File("DirspanFilters.txt", 0);
    {
        std::ofstream(tree.Path("DirspanFilters.txt"), std::ios::binary) << "Images=*.jpg;*.gif\r\nTexts=*.txt\r\n";
    }
    const TResult result =
        RunProgram({DIRSPAN_REPORT, tree.Path("p/.."), "--filter", "images", "--filter-file", tree.Path("DirspanFilters.txt")});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Filter: Images");
    EXPECT_EQ(lines[2], "Total Size: 100.00 Bytes");
}

TEST(DirspanReport, ErrorsAndInformation)
{
    TempTree tree;
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"--version"}, 0, "1.4\n", ""},
        {{tree.Path("missing")}, 2, "", "no such folder"},
        {{tree.Root(), "--filter", "Nope", "--filter-file", tree.Path("none.txt")}, 2, "", "no filter named \"Nope\""},
        {{tree.Root(), "--bogus"}, 2, "", "unknown option --bogus"},
        {{}, 2, "", "no folder given"},
        {{tree.Root(), "--filter", "a", "--pattern", "*"}, 2, "", "exclude each other"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv{DIRSPAN_REPORT};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const TResult result = RunProgram(argv);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    EXPECT_NE(RunProgram({DIRSPAN_REPORT, "--help"}).out.find("Usage: dirspan-report FOLDER"), std::string::npos);
}

} // namespace
