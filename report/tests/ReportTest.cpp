/*
 * Runs the report program as a process of its own on small temporary folder trees and checks its
 * exit status, standard output and standard error. Most runs go through RunProgram with a table of
 * arguments and expected results; the signal test spawns the program itself, because it has to act
 * while the report is still running, and the tests of terminal output run it under script(1).
 * Expected sizes come from find(1) or are worked out from the sizes the test gave its files.
 */
#include "CountChange.h"
#include "HistoryClock.h"
#include "HistoryDatabase.h"
#include "ReportFixture.h"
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

extern char **environ;

namespace {

// Sums find's sizes: "%s\n" per entry.
long long SumOf(const std::string &findOutput)
{
    // No lines give 0, the right sum for an empty folder or a filter that matches nothing. A line
    // that is no number makes stoll throw, which fails the test.
    long long sum = 0;
    for (const std::string &line : SplitLines(findOutput))
        sum += std::stoll(line);
    return sum;
}

// --tsv against find(1): the same sizes of every non-folder entry below each
// subfolder, links not followed, for all files and for a pattern filter.
TEST(DirspanReport, TsvAgreesWithFind)
{
    TempTree tree;
    MakeFixture(tree);
    // Each case states one filter twice, once as the report's options and once as find's
    // expression. The parentheses keep the -o alternatives together; without them "! -type d"
    // would apply to the first name only.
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
        // Below every real size, so it marks that no row has been read yet.
        long long previous = -1;
        for (const std::string &line : SplitLines(report.out)) {
            const std::size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            const long long size = std::stoll(line.substr(0, tab));
            EXPECT_TRUE(previous < 0 || size <= previous) << "largest first";
            previous = size;
            totals[line.substr(tab + 1)] = size;
        }
        // The last two names check a byte that is not valid UTF-8 and a leading dash. find is
        // given the whole path, so the dash cannot pass for an option.
        for (const char *sub : {"Photos", "Music", "Empty", "odd \xFF name", "-dash"}) {
            const std::string path = tree.Path(sub);
            std::vector<std::string> find{"find", path};
            find.insert(find.end(), c.findArgs.begin(), c.findArgs.end());
            find.insert(find.end(), {"-printf", "%s\\n"});
            // Checked before the lookup, since totals[path] would add a missing row with size 0
            // and so spoil the count of rows below.
            ASSERT_TRUE(totals.contains(path)) << path;
            EXPECT_EQ(totals[path], SumOf(RunProgram(find).out)) << path;
        }
        // Depth 1 alone: the files directly in the root, which the report adds up in a single row
        // marked with "*".
        std::vector<std::string> find{"find", tree.Root(), "-mindepth", "1", "-maxdepth", "1"};
        find.insert(find.end(), c.findArgs.begin(), c.findArgs.end());
        find.insert(find.end(), {"-printf", "%s\\n"});
        EXPECT_EQ(totals["*" + tree.Root()], SumOf(RunProgram(find).out));
        // The count is the same with the pattern, so a subfolder in which nothing matches still
        // has its row.
        EXPECT_EQ(totals.size(), 6u); // five subfolders and the loose files
    }
}

TEST(DirspanReport, PrintsWhatTheWindowShows)
{
    // The total is 1536 + 10 + 20 = 1566 bytes, and 1566 / 1024 gives 1.53 Kb. The two loose files
    // share one row of 30 bytes, which is sorted by size among the folders, and sizes are padded
    // on the left to the widest, "30.00 Bytes".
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

TEST(DirspanReport, LargestFilesAndTypes)
{
    // Five files of 3104 bytes together, hence 3.03 Kb. The two of 1536 bytes check how equal
    // sizes are ordered, and their extensions differ in case only: --types counts them as one
    // type, 3072 of 3104 bytes or 99.0 %, while the pattern *.jpg matches just the lower-case one.
    TempTree tree;
    tree.File("big/a.JPG", 1536);
    tree.File("big/b.jpg", 1536);
    tree.File("x\tz.txt", 20);
    tree.File("Makefile", 10);
    tree.File("odd\xFF/.bashrc", 2);
    for (const char *name : {"big/a.JPG", "big/b.jpg", "x\tz.txt", "Makefile", "odd\xFF/.bashrc"}) {
        // UTIME_OMIT leaves the access time alone; the second entry fixes the modification time,
        // which the --largest rows print.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1765800000, 0}}; // 2025-12-15 12:00 UTC
        ASSERT_EQ(utimensat(AT_FDCWD, tree.Path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    // The text form shows local time, so TZ=UTC makes the expected 12:00 hold on any machine.
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {DIRSPAN_REPORT, tree.Root(), "--no-history"});
        return RunProgram(args, {{"TZ=UTC"}});
    };
    const std::string root = tree.Root() + "/";
    // The NUL is appended as a char of its own, because a std::string made from a literal would
    // end before it.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--largest", "3"},
         tree.Root() + "\nFilter: All files\nTotal Size: 3.03 Kb\n"
                       "    1.50 Kb   2025-12-15 12:00   big/a.JPG\n"
                       "    1.50 Kb   2025-12-15 12:00   big/b.jpg\n"
                       "20.00 Bytes   2025-12-15 12:00   x\tz.txt\n"},
        {{"--largest", "9", "--tsv", "--pattern", "*.jpg;*.JPG;.*"},
         "1536\t1765800000\t" + root + "big/a.JPG\n1536\t1765800000\t" + root + "big/b.jpg\n" +
             "2\t1765800000\t" + root + "odd\xFF/.bashrc\n"},
        {{"--largest", "1", "--null", "--pattern", "*.txt"}, std::string("20\t1765800000\t") + root + "x\tz.txt" + '\0'},
        {{"--types"},
         tree.Root() + "\nFilter: All files\nTotal Size: 3.03 Kb\n"
                       "    3.00 Kb   2 files    99.0 %   jpg\n"
                       "20.00 Bytes   1 file      0.6 %   txt\n"
                       "10.00 Bytes   1 file      0.3 %   (no extension)\n"
                       " 2.00 Bytes   1 file      0.1 %   bashrc\n"},
        {{"--types", "--tsv"}, "3072\t2\tjpg\n20\t1\ttxt\n10\t1\t\n2\t1\tbashrc\n"},
        {{"--types", "--null", "--pattern", "*.jpg;M*"}, std::string("1536\t1\tjpg") + '\0' + "10\t1\t" + '\0'},
    };
    for (const auto &c : cases) {
        const TResult result = run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out) << c.args.front();
    }
    // A count of zero, a count that is no number, a missing count and two pairs of modes that
    // cannot be combined: each must end with status 2 before anything is printed.
    for (const std::vector<std::string> &bad :
         {std::vector<std::string>{"--largest", "0"}, {"--largest", "x"}, {"--largest"}, {"--largest", "2", "--types"},
          {"--types", "--compare"}}) {
        const TResult result = run(bad);
        EXPECT_EQ(result.status, 2) << bad.front();
        EXPECT_TRUE(result.out.empty());
    }
}

TEST(DirspanReport, NamedFilterFromTheFilterFile)
{
    // The filter is asked for as "images" but the heading must show "Images", the spelling in the
    // file, whose lines end in "\r\n". Only p/a.jpg matches, so the total is 100 bytes, without
    // the 1000 of p/b.txt.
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
    // An assertion that ends the test, as the lines are indexed below.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Filter: Images");
    EXPECT_EQ(lines[2], "Total Size: 100.00 Bytes");
}

TEST(DirspanReport, ErrorsAndInformation)
{
    TempTree tree;
    // The --threads rows probe both ends of the range 1 to 256. 4294967300 is 2^32 + 4, which
    // would pass as 4 if it were cut to 32 bits, and "0256" shows that a leading zero is accepted.
    // In the last row the blank pattern after the semicolon does no harm, and the heading repeats
    // the pattern as typed.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"--version"}, 0, DIRSPAN_VERSION "\n", ""},
        {{tree.Path("missing")}, 2, "", "no such folder"},
        {{tree.Root(), "--filter", "Nope", "--filter-file", tree.Path("none.txt")}, 2, "", "no filter named \"Nope\""},
        {{tree.Root(), "--bogus"}, 2, "", "unknown option --bogus"},
        {{}, 2, "", "no folder given"},
        {{tree.Root(), "--filter", "a", "--pattern", "*"}, 2, "", "exclude each other"},
        {{tree.Root(), "--pattern", ""}, 2, "", "--pattern needs at least one pattern"},
        {{tree.Root(), "--pattern", " \t "}, 2, "", "--pattern needs at least one pattern"},
        {{tree.Root(), "--pattern", " ; "}, 2, "", "--pattern needs at least one pattern"},
        {{tree.Root(), "--pattern"}, 2, "", "--pattern needs a value"},
        {{tree.Root(), "--filter", ""}, 2, "", "--filter needs a name"},
        {{tree.Root(), "--filter", "a", "--filter-file", ""}, 2, "", "--filter-file needs a path"},
        {{tree.Root(), "--filter-file", tree.Path("f.txt")}, 2, "", "--filter-file needs --filter"},
        {{tree.Root(), "--threads", "0"}, 2, "", "--threads needs a whole number from 1 to 256, not \"0\""},
        {{tree.Root(), "--threads", "257"}, 2, "", "--threads needs a whole number"},
        {{tree.Root(), "--threads", "+4"}, 2, "", "--threads needs a whole number"},
        {{tree.Root(), "--threads", "4294967300"}, 2, "", "--threads needs a whole number"},
        {{tree.Root(), "--threads"}, 2, "", "--threads needs a value"},
        {{tree.Root(), "--threads", "0256", "--tsv"}, 0, "", ""},
        {{tree.Root(), "--threads", "1", "--pattern", " *.jpg ; "}, 0, tree.Root() + "\nFilter:  *.jpg ; \n", ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv{DIRSPAN_REPORT};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const TResult result = RunProgram(argv);
        EXPECT_EQ(result.status, c.status) << result.err;
        // Only the start of the output is compared, up to the length the row gives, and the error
        // text need only contain the row's. A row that leaves one of them empty therefore does not
        // check that stream.
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    const std::string help = RunProgram({DIRSPAN_REPORT, "--help"}).out;
    EXPECT_NE(help.find("Usage: dirspan-report FOLDER"), std::string::npos);
    for (const char *text : {"--null", "--threads N             walk with N worker threads (default: chosen for the disk)",
                             "\\\\, \\t, \\n and \\r", "  0  done\n  1  cancelled (Ctrl+C)\n  2  error"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

// A folder of many subfolders with long names: its report is larger than a
// pipe holds, so a reader that stops early is seen by the writes that follow.
void MakeManySubfolders(const TempTree &tree)
{
    // Each name has at least 159 characters, so 1000 rows come to more than 159,000 bytes, against
    // the 65,536 a Linux pipe holds by default.
    for (int i = 0; i < 1000; ++i)
        tree.Folder("folder-" + std::to_string(i) + "-" + std::string(150, 'x'));
}

TEST(DirspanReport, FailedWritesAndClosedPipes)
{
    TempTree tree;
    MakeManySubfolders(tree);
    // The shell reports the report's own exit status on standard error.
    const std::string toHead = "{ \"$0\" \"$@\"; echo \"status $?\" >&2; } | head -n 1";
    // In the sh rows the argument after the script becomes $0 and the rest "$@", so paths need no
    // quoting. The pipeline's own status is that of head, hence 0; the report's status arrives
    // through standard error, where 141 is 128 plus 13, the number of SIGPIPE.
    const struct {
        std::vector<std::string> args;
        std::string stdoutPath;
        int status;
        std::string out, err;
    } cases[] = {
        // A full disk, seen at the last flush and in the middle of the output.
        {{DIRSPAN_REPORT, tree.Path("folder-0-" + std::string(150, 'x'))}, "/dev/full", 2, "", "dirspan-report: write error: "},
        {{DIRSPAN_REPORT, tree.Root()}, "/dev/full", 2, "", "dirspan-report: write error: "},
        {{DIRSPAN_REPORT, tree.Root(), "--tsv"}, "/dev/full", 2, "", "dirspan-report: write error: "},
        {{DIRSPAN_REPORT, tree.Root(), "--null"}, "/dev/full", 2, "", "dirspan-report: write error: "},
        {{DIRSPAN_REPORT, "--help"}, "/dev/full", 2, "", "dirspan-report: write error: "},
        // A reader that has gone: SIGPIPE ends the report without a word...
        {{"sh", "-c", toHead, DIRSPAN_REPORT, tree.Root()}, "", 0, tree.Root() + "\n", "status 141\n"},
        // ...and where SIGPIPE is ignored, the failed write says so.
        {{"sh", "-c", "trap '' PIPE; " + toHead, DIRSPAN_REPORT, tree.Root(), "--tsv"}, "", 0, "",
         "dirspan-report: write error: Broken pipe\nstatus 2\n"},
    };
    for (const auto &c : cases) {
        const TResult result = RunProgram(c.args, {.env = {}, .stdoutPath = c.stdoutPath});
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
        // A write error is matched by its beginning, since the system's own wording may follow.
        // The SIGPIPE row is compared whole, so any message from the report itself would fail it.
        if (c.err.starts_with("dirspan-report"))
            EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
        else
            EXPECT_EQ(result.err, c.err);
    }
}

// Ctrl+C while the output waits on a full pipe: the report ends at once as
// cancelled, rather than with a write error or a wait for a reader.
TEST(DirspanReport, InterruptWhileTheOutputIsBlockedIsACancel)
{
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer holds a signal back until the thread leaves the call it
    // is blocked in: a write to a full pipe nobody reads never returns.
    GTEST_SKIP() << "ThreadSanitizer defers signals during a blocked write";
#endif
    TempTree tree;
    MakeManySubfolders(tree);
    // The report's own lines, and a saved scan written to standard output.
    for (const bool exporting : {false, true})
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(exporting ? "--export -" : "report");
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        // One page: the report's output is many times that.
        ASSERT_GT(fcntl(out[1], F_SETPIPE_SZ, 4096), 0);
        // The kernel may round the requested size up, for instance where pages are larger, so the
        // wait below compares with the size really given.
        const int capacity = fcntl(out[1], F_GETPIPE_SZ);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // The actions run in the order they are added: the write end has to become standard output
        // before the original descriptor is closed. Both original ends are closed in the child
        // because pipe() leaves them open across the spawn.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        // env holds pointers into envStrings, which must stay unchanged until posix_spawn has
        // returned.
        std::vector<std::string> envStrings = ChildEnvironment({});
        std::vector<char *> env;
        for (std::string &e : envStrings)
            env.push_back(e.data());
        env.push_back(nullptr);
        std::string program = DIRSPAN_REPORT, folder = tree.Root();
        std::string exportOption = "--export", toStdout = "-";
        char *reportArgv[] = {program.data(), folder.data(), nullptr};
        char *exportArgv[] = {program.data(), exportOption.data(), toStdout.data(), folder.data(), nullptr};
        char **argv = exporting ? exportArgv : reportArgv;
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);

        // The pipe full, and nobody reading it: the report waits in a write.
        int queued = 0;
        // Polls for up to about 10 seconds (1000 times 10 ms). The signal must not be sent
        // earlier, or it could reach the report while it is still scanning and the blocked write
        // would go untested.
        for (int i = 0; i < 1000 && queued < capacity; ++i) {
            ASSERT_EQ(ioctl(out[0], FIONREAD, &queued), 0);
            if (queued < capacity)
                usleep(10000);
        }
        ASSERT_EQ(queued, capacity);
        ASSERT_EQ(kill(pid, signal), 0);
        // Bounded, so that a program that goes on waiting fails the test
        // rather than hanging it.
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 2000 && ended == 0; ++i) {
            // With WNOHANG, 0 means that the child is still running. The limit here is about 20
            // seconds.
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0)
                usleep(10000);
        }
        if (ended == 0) {
            // SIGKILL cannot be caught, so the waitpid after it returns and leaves neither a
            // blocked process nor a zombie behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(out[0]);
            FAIL() << "still waiting on the full pipe after the signal";
        }
        ASSERT_EQ(ended, pid);
        // Death by the signal is not enough: the program has to exit by itself, with the status 1
        // that its help text gives for a cancelled run.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // The read end stays open until the child has ended. Closed sooner, it would make the
        // blocked write fail with a broken pipe, and the run would end for another reason than the
        // signal.
        close(out[0]);
    }
}

// Replaces every occurrence of from in text.
std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    // The search goes on behind the inserted text, so a replacement that contains from is not
    // replaced again. from must not be empty, as it would then match at every position and the
    // loop would not end.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Runs a shell command on a terminal (script(1)); returns what the terminal
// was sent, with its line ends back to "\n".
TResult RunOnTerminal(const std::string &command, const std::vector<std::string> &env)
{
    // script(1) runs the command with the shell named in SHELL, so this fixes the syntax the
    // commands are written for. Its -e option passes on the command's exit status.
    std::vector<std::string> withShell = env;
    withShell.emplace_back("SHELL=/bin/sh");
    TResult result = RunProgram({"script", "-qec", command, "/dev/null"}, {.env = withShell, .stdoutPath = ""});
    // The terminal driver turns each "\n" written into "\r\n".
    result.out = Replaced(result.out, "\r\n", "\n");
    return result;
}

TEST(DirspanReport, NamesThatCouldMisleadAreEscaped)
{
    TempTree tree;
    // Largest first, so in this order in every form.
    const struct {
        // The tsv form escapes only what would break its rows: newline, tab and the backslash
        // itself. The terminal form also writes control characters, invalid UTF-8 and direction
        // marks as octal bytes, C2 9B becoming \302\233, but leaves the accented letter alone. Two
        // literals are split in front of "31m" because a \x escape would take in the digits 3 and
        // 1.
        std::string name, tsv, terminal;
    } names[] = {
        {"new\nline", "new\\nline", "new\\nline"},
        {"tab\there", "tab\\there", "tab\\there"},
        {"back\\slash", "back\\\\slash", "back\\\\slash"},
        {"esc\x1b]0;pwned\x07", "esc\x1b]0;pwned\x07", "esc\\033]0;pwned\\007"},
        {"c1\xC2\x9B" "31m\xFF", "c1\xC2\x9B" "31m\xFF", "c1\\302\\233" "31m\\377"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        // U+202E turns "gpj.exe" round on screen: "bidiexe.jpg".
        {"bidi\xE2\x80\xAEgpj.exe", "bidi\xE2\x80\xAEgpj.exe", "bidi\\342\\200\\256gpj.exe"},
    };
    const std::size_t count = std::size(names);
    std::string tsv, nul, terminal = tree.Root() + "\nFilter: All files\nTotal Size: 28.00 Kb\n", raw;
    for (std::size_t i = 0; i < count; ++i) {
        // Sizes run from 7 Kb for the first name down to 1 Kb for the last, which puts the rows in
        // the table's order and makes the total 7 + 6 + ... + 1 = 28 Kb.
        const std::size_t kb = count - i;
        tree.File(names[i].name + "/f", static_cast<std::int64_t>(kb * 1024));
        const std::string bytes = std::to_string(kb * 1024) + "\t" + tree.Root() + "/";
        tsv += bytes + names[i].tsv + "\n";
        nul += bytes + names[i].name + '\0';
        const std::string lead = std::to_string(kb) + ".00 Kb   \xC2\xBB   ";
        terminal += lead + names[i].terminal + "\n";
        raw += lead + names[i].name + "\n";
    }

    EXPECT_EQ(RunProgram({DIRSPAN_REPORT, tree.Root(), "--tsv"}).out, tsv);
    EXPECT_EQ(RunProgram({DIRSPAN_REPORT, tree.Root(), "--null"}).out, nul);
    // Given both options, the report uses the --null form.
    EXPECT_EQ(RunProgram({DIRSPAN_REPORT, tree.Root(), "--null", "--tsv"}).out, nul);
    const TResult piped = RunProgram({DIRSPAN_REPORT, tree.Root()});
    EXPECT_TRUE(piped.out.ends_with(raw)) << "names raw when standard output is no terminal";

    // The paths travel in the environment, so the shell command needs no quoting for them.
    // Standard error is dropped in the first run because script(1) shows both streams on one
    // terminal, where the progress line would mix with the report.
    const std::vector<std::string> env{"REPORT=" DIRSPAN_REPORT, "FOLDER=" + tree.Root()};
    const TResult onTerminal = RunOnTerminal("\"$REPORT\" \"$FOLDER\" 2>/dev/null", env);
    if (onTerminal.err.find("script:") != std::string::npos)
        GTEST_SKIP() << "script(1) could not give the report a terminal: " << onTerminal.err;
    EXPECT_EQ(onTerminal.status, 0);
    EXPECT_EQ(onTerminal.out, terminal);

    // The progress line on a terminal's standard error: its own cursor
    // commands, and nothing else a name could send.
    const TResult progress = RunOnTerminal("\"$REPORT\" \"$FOLDER\" >/dev/null", env);
    for (const auto &n : names)
        EXPECT_NE(progress.out.find(tree.Root() + "/" + n.terminal), std::string::npos) << n.terminal;
    // Once the report's own "return to line start and clear" sequences are taken out, any control
    // character left must have come from a name.
    const std::string rest = Replaced(progress.out, "\r\x1b[K", "");
    // The test for c >= 0 matters where char is signed: the bytes of UTF-8 names are negative
    // there and would count as below 0x20.
    EXPECT_TRUE(std::none_of(rest.begin(), rest.end(), [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; }))
        << rest;
    // These two are looked for separately, since all their bytes are above 0x7F and pass the check
    // before.
    EXPECT_EQ(rest.find("\xC2\x9B"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("\xE2\x80\xAE"), std::string::npos) << rest;
}

TEST(DirspanReport, SizesFollowTheLocaleInTheTextFormOnly)
{
    const TempTree localeTree, tree;
    const std::string &locales = localeTree.Root();
    // Builds the locale in a temporary folder, which LOCPATH points to below, so the test needs no
    // German locale installed. Whether it worked is judged by the file it should have made, not by
    // the exit status.
    RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"});
    if (!std::filesystem::exists(locales + "/de_DE.UTF-8/LC_NUMERIC"))
        GTEST_SKIP() << "cannot make the de_DE.UTF-8 locale with localedef (Debian package locales)";
    tree.File("big/f", 1536);
    // 1234567 / 1048576 is 1.177, shown as 1,18 Mb with the German decimal comma. The other file's
    // 1536 bytes lift the total to 1.179, which rounds to the same.
    tree.File("f", 1234567);
    const TRunOptions german{.env = {"LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"}, .stdoutPath = ""};
    // The folder is given as "big/.." and the heading must repeat it in that form.
    const TResult text = RunProgram({DIRSPAN_REPORT, tree.Path("big/..")}, german);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(SplitLines(text.out), (std::vector<std::string>{
                                        tree.Path("big/.."),
                                        "Filter: All files",
                                        "Total Size: 1,18 Mb",
                                        "1,18 Mb   \xC2\xBB   1 files",
                                        "1,50 Kb   \xC2\xBB   big",
                                    }));
    // The same locale again, but --tsv must print plain byte counts without any grouping, so that
    // other programs can read them.
    EXPECT_EQ(RunProgram({DIRSPAN_REPORT, tree.Root(), "--tsv"}, german).out,
              "1234567\t*" + tree.Root() + "\n1536\t" + tree.Path("big") + "\n");
}

} // namespace
