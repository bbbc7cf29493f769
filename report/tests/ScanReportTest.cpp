// dirspan-report --export and --scan: a walk saved and read back gives the
// walk's own report, ncdu and gdu read what we write, and we read theirs.
#include "AsNobody.h"
#include "RunReport.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct TRun {
    // Stays -1 when the program could not be started or was ended by a signal, so a comparison
    // with a real exit status fails in both cases.
    int Status = -1;
    std::string Out, Err;
};

// Runs a program with exact argument bytes, in the C locale, its output
// collected through files so that neither stream can block the other.
TRun RunTool(const std::vector<std::string> &argv, const TempTree &scratch)
{
    const std::string out = scratch.Path("run.out"), err = scratch.Path("run.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Each run in the same scratch folder reuses run.out and run.err, hence O_TRUNC. Runs must
    // follow one another, and tests must keep their own files there under other names.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("LC_") && !entry.starts_with("LANG"))
            envStrings.push_back(entry);
    }
    envStrings.emplace_back("LC_ALL=C");
    envStrings.emplace_back("HOME=" + scratch.Root()); // gdu reads its configuration from there
    std::vector<char *> args, env;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (std::string &e : envStrings)
        env.push_back(e.data());
    env.push_back(nullptr);
    TRun run;
    pid_t pid;
    // The p variant searches PATH, so "ncdu" and "gdu" can be given as bare names.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.Status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read only after waitpid has returned, when the child has finished writing.
    run.Out = ReadAll(out);
    run.Err = ReadAll(err);
    return run;
}

bool Have(const char *program)
{
    // The shell's exit status is 0 when it finds the command. The name goes into the command line
    // unquoted, so pass plain literals.
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Names that test escaping in the scan and in the report: line breaks, tabs, control bytes,
// quotes, a byte that is not UTF-8 and a valid two-byte character. The .jpg and .gif endings give
// the --pattern forms something to match.
const std::vector<std::string> kNames = {"plain", "with space", "new\nline", "tab\there", "ctl\x01\x1b",
                                         "\"quoted\"", "bad-\xFF-utf8", "caf\xC3\xA9", "x.jpg", "y.gif"};
// No control bytes, quotes or invalid UTF-8 here: GduFolders and TsvFolders split their text at
// newlines, and a name holding one would break into two rows.
const std::vector<std::string> kPlainNames = {"plain", "with space", "caf\xC3\xA9", "x.jpg", "y.gif", "a.txt"};

// Folders and files, hard links within a folder and across subfolders, a
// sparse file, a symbolic link and a deep chain.
void MakeTree(const TempTree &tree, const std::vector<std::string> &names, bool hardLinks)
{
    // The indexes below go up to 6, so ScatterTree has to return at least seven folders.
    const std::vector<std::string> folders = ScatterTree(tree, 5, 20, 120, names);
    tree.File(folders[2] + "/linked.jpg", 9000);
    if (hardLinks) {
        // With the link after it, one file gets three names: two side by side and a third in
        // another folder under another extension. A failed ASSERT leaves only MakeTree; the
        // calling test goes on.
        ASSERT_EQ(::link(tree.Path(folders[2] + "/linked.jpg").c_str(), tree.Path(folders[2] + "/again.jpg").c_str()),
                  0);
        ASSERT_EQ(::link(tree.Path(folders[2] + "/linked.jpg").c_str(), tree.Path(folders[6] + "/far.gif").c_str()),
                  0);
    }
    // Its length and its allocated blocks differ widely, so a scan that mixed up the two sizes
    // would show under --disk-usage.
    tree.SparseFile(folders[4] + "/sparse.gif", 3'000'000);
    tree.Link(folders[3], "link-to-folder");
    tree.Chain("deep", 120, 7);
}

// Each entry is one set of options, added to both the walk's and the scan's command line. The last
// one combines the TSV form, disk usage and a pattern.
const std::vector<std::vector<std::string>> kReportOptions = {
    {}, {"--tsv"}, {"--null"}, {"--disk-usage"}, {"--tsv", "--disk-usage"}, {"--pattern", "*.jpg;*.gif;?a*"},
    {"--tsv", "--disk-usage", "--pattern", "*.jpg;*.gif;?a*"},
};

// Takes argv by value, so the caller's list is left alone and a braced list can be passed
// directly.
std::vector<std::string> With(std::vector<std::string> argv, const std::vector<std::string> &more)
{
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
}

// Every form of the report over the scan is the walk's.
void ExpectScanReportsAsWalk(const TempTree &tree, const std::string &scan, const TempTree &scratch,
                             const std::vector<std::vector<std::string>> &forms = kReportOptions)
{
    for (const std::vector<std::string> &options : forms) {
        // The tree is walked afresh for each form, so it must not change between the export and
        // this call, permissions included. The exit status is compared too: an unreadable folder
        // has to be remembered by the scan and reported from it.
        const TRun walk = RunTool(With({DIRSPAN_REPORT, tree.Root()}, options), scratch);
        const TRun fromScan = RunTool(With({DIRSPAN_REPORT, "--scan", scan}, options), scratch);
        std::string shown;
        for (const std::string &o : options)
            shown += o + " ";
        EXPECT_EQ(fromScan.Out, walk.Out) << shown << fromScan.Err;
        EXPECT_EQ(fromScan.Status, walk.Status) << shown << fromScan.Err;
    }
}

TEST(ScanReport, ExportThenScanGivesTheWalksReport)
{
    // Root bypasses permission checks and could read the locked folder, which would leave nothing
    // to report as unreadable.
    DIRSPAN_RUN_AS_NOBODY();
    TempTree tree, scratch;
    MakeTree(tree, kNames, true);
    // Created before the chmod, since nothing can be added to the folder once its mode is 0.
    tree.File("locked/inner/secret.jpg", 4000);
    ::chmod(tree.Path("locked").c_str(), 0);
    const std::string scan = scratch.Path("ours.json");

    const TRun quiet = RunTool({DIRSPAN_REPORT, tree.Root(), "--export", scan, "--quiet"}, scratch);
    // 3 is the status of a report that is complete except for folders it could not read; --quiet
    // empties standard output but still lets the complaint through.
    EXPECT_EQ(quiet.Status, 3) << quiet.Err;
    EXPECT_EQ(quiet.Out, "");
    EXPECT_NE(quiet.Err.find("cannot read '" + tree.Path("locked") + "'"), std::string::npos) << quiet.Err;
    ExpectScanReportsAsWalk(tree, scan, scratch);

    // The report goes to standard error beside a scan on standard output.
    const TRun walk = RunTool({DIRSPAN_REPORT, tree.Root(), "--tsv"}, scratch);
    const TRun toStdout = RunTool({DIRSPAN_REPORT, tree.Root(), "--export", "-", "--tsv"}, scratch);
    EXPECT_EQ(toStdout.Status, 3);
    EXPECT_TRUE(toStdout.Out.starts_with("[1,2,{\"progname\":\"dirspan\""));
    // Searched for rather than compared whole, because standard error is also where the unreadable
    // folder is named.
    EXPECT_NE(toStdout.Err.find(walk.Out), std::string::npos) << toStdout.Err;
    // Loading the captured text again shows that standard output held the scan and nothing else
    // that would upset the reader.
    std::ofstream(scratch.Path("piped.json"), std::ios::binary) << toStdout.Out;
    EXPECT_EQ(RunTool({DIRSPAN_REPORT, "--scan", scratch.Path("piped.json"), "--tsv"}, scratch).Out, walk.Out);

    // A folder inside the scan, by its full path and relative to the root.
    const std::string inner = tree.Path("deep/deep");
    const TRun innerWalk = RunTool({DIRSPAN_REPORT, inner}, scratch);
    // The walk started at the inner folder is the reference for both spellings; the relative one
    // below also carries a trailing slash.
    EXPECT_EQ(RunTool({DIRSPAN_REPORT, "--scan", scan, inner}, scratch).Out, innerWalk.Out);
    EXPECT_EQ(RunTool({DIRSPAN_REPORT, "--scan", scan, "deep/deep/"}, scratch).Out, innerWalk.Out);
    const TRun missing = RunTool({DIRSPAN_REPORT, "--scan", scan, "no/such"}, scratch);
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Err.find("no folder no/such in the scan"), std::string::npos) << missing.Err;

    // ncdu reads the whole scan: its own export of it reads as ours does.
    if (Have("ncdu")) {
        // With both -f and -o, ncdu loads our scan and writes it out again. Comparing that copy
        // with the walk shows that ncdu understood the scan, not merely that it accepted it.
        const TRun ncdu = RunTool({"ncdu", "-f", scan, "-o", scratch.Path("ncdu.json")}, scratch);
        ASSERT_EQ(ncdu.Status, 0) << ncdu.Err;
        ExpectScanReportsAsWalk(tree, scratch.Path("ncdu.json"), scratch);
    }
    ::chmod(tree.Path("locked").c_str(), 0755);
}

TEST(ScanReport, BrokenScanIsAnErrorWithItsPlace)
{
    TempTree scratch;
    // The text breaks off inside the second entry and is exactly 44 bytes long: 9 up to the
    // folder's bracket, 13 for the root, a comma and 21 for the file. The byte in the expected
    // message is therefore the end of the input.
    std::ofstream(scratch.Path("cut.json")) << R"([1,2,{},[{"name":"/r"},{"name":"f","asize":1)";
    const TRun cut = RunTool({DIRSPAN_REPORT, "--scan", scratch.Path("cut.json")}, scratch);
    EXPECT_EQ(cut.Status, 2);
    EXPECT_EQ(cut.Out, "");
    EXPECT_NE(cut.Err.find("ends before its last folder is closed (truncated?) at byte 44"), std::string::npos)
        << cut.Err;
    const TRun none = RunTool({DIRSPAN_REPORT, "--scan", scratch.Path("none.json")}, scratch);
    EXPECT_EQ(none.Status, 2);
    EXPECT_NE(none.Err.find("No such file"), std::string::npos) << none.Err;
}

TEST(ScanReport, AScanPastMaxMemoryStopsWithAMessage)
{
    TempTree scratch;
    {
        // 300,000 files of one folder: about 17 MB once loaded.
        std::ofstream scan(scratch.Path("many.json"));
        // Each entry is 23 bytes, which makes a file of about 6.9 MB. The stream lives in its own
        // block so that it is flushed and closed before the report opens the file.
        scan << R"([1,2,{},[{"name":"/r"})";
        for (int i = 0; i < 300000; ++i)
            scan << R"(,{"name":"f","asize":1})";
        scan << "]]";
    }
    const TRun stopped = RunTool({DIRSPAN_REPORT, "--scan", scratch.Path("many.json"), "--max-memory", "4M"}, scratch);
    EXPECT_EQ(stopped.Status, 2);
    EXPECT_EQ(stopped.Out, "");
    EXPECT_NE(stopped.Err.find("the scan needs more memory than the 4.00 Mb allowed for it"), std::string::npos)
        << stopped.Err;
    const TRun loaded = RunTool({DIRSPAN_REPORT, "--scan", scratch.Path("many.json"), "--max-memory", "1G", "--tsv"},
                                scratch);
    EXPECT_EQ(loaded.Status, 0) << loaded.Err;
    // 300,000 files of 1 byte each, counted separately although they share the name "f". The star
    // marks the row for files lying directly in the reported folder.
    EXPECT_EQ(loaded.Out, "300000\t*/r\n");

    // Two misuses: a value that is not a size, and the option given with a walk instead of a scan.
    // Both must be refused with a message that names the option.
    for (const std::vector<std::string> &bad :
         {std::vector<std::string>{DIRSPAN_REPORT, "--scan", scratch.Path("many.json"), "--max-memory", "lots"},
          std::vector<std::string>{DIRSPAN_REPORT, scratch.Root(), "--max-memory", "1G"}}) {
        const TRun refused = RunTool(bad, scratch);
        EXPECT_EQ(refused.Status, 2);
        EXPECT_NE(refused.Err.find("--max-memory"), std::string::npos) << refused.Err;
    }
}

// The sizes gdu shows for the root's subfolders, by name: gdu counts a
// folder's own blocks in it, as the walk does under --disk-usage.
std::map<std::string, std::string> GduFolders(const std::string &text)
{
    std::map<std::string, std::string> folders;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string size, name;
        // Skips leading blanks and stops at the next one, so the rest of the line keeps names with
        // spaces whole.
        fields >> size;
        std::getline(fields, name);
        // The slash in front of a name marks a folder: a line "4096 /plain" gives {"plain",
        // "4096"}, while lines without a slash are passed over.
        const std::size_t slash = name.find('/');
        if (slash != std::string::npos)
            folders[name.substr(slash + 1)] = size;
    }
    return folders;
}

std::map<std::string, std::string> TsvFolders(const std::string &text, const std::string &root)
{
    std::map<std::string, std::string> folders;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        const std::string path = line.substr(tab + 1);
        // With root "/r", the line "10\t/r/a" gives {"a", "10"}. The root's own row starts with a
        // star and so falls out, and the added slash keeps a sibling such as "/rx" from matching.
        if (path.starts_with(root + "/"))
            folders[path.substr(root.size() + 1)] = line.substr(0, tab);
    }
    return folders;
}

TEST(ScanReport, GduReadsOursAndWeReadNcduAndGdu)
{
    TempTree tree, scratch;
    MakeTree(tree, kPlainNames, false);
    const std::string ours = scratch.Path("ours.json");
    // Done before the check for the tools, so the export is tested even where they are absent. The
    // status is 0 because this tree has no locked folder.
    ASSERT_EQ(RunTool({DIRSPAN_REPORT, tree.Root(), "--export", ours, "--quiet"}, scratch).Status, 0);
    if (!Have("ncdu") || !Have("gdu"))
        GTEST_SKIP() << "ncdu and gdu are not installed (tools/setup.sh installs them)";

    const TRun gdu = RunTool({"gdu", "-f", ours, "-n", "-p", "--no-prefix"}, scratch);
    ASSERT_EQ(gdu.Status, 0) << gdu.Err;
    const TRun walk = RunTool({DIRSPAN_REPORT, tree.Root(), "--tsv", "--disk-usage"}, scratch);
    const std::map<std::string, std::string> expected = TsvFolders(walk.Out, tree.Root());
    // Two empty maps would compare equal, so the comparison below means something only if the walk
    // found folders.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(GduFolders(gdu.Out), expected) << gdu.Out;

    // Scans that ncdu and gdu write read as the walk; gdu writes no folder
    // sizes and marks only the later names of a hard-linked file, so its
    // scans are compared by the files' sizes.
    const std::string ncduScan = scratch.Path("ncdu.json"), gduScan = scratch.Path("gdu.json");
    ASSERT_EQ(RunTool({"ncdu", "-o", ncduScan, tree.Root()}, scratch).Status, 0);
    ExpectScanReportsAsWalk(tree, ncduScan, scratch);
    ASSERT_EQ(RunTool({"gdu", "-n", "-p", "-o", gduScan, tree.Root()}, scratch).Status, 0);
    ExpectScanReportsAsWalk(tree, gduScan, scratch,
                            {{}, {"--tsv"}, {"--pattern", "*.jpg;*.gif;?a*"}});
    // Compressed, as scans travel.
    ASSERT_EQ(std::system(("gzip -k " + ncduScan).c_str()), 0);
    ExpectScanReportsAsWalk(tree, ncduScan + ".gz", scratch, {{"--tsv", "--disk-usage"}});
}

// A scan that lists two folders of one name in one folder: the report
// shows both, the later under a name of its own, and says so.
TEST(ScanReport, SiblingFoldersOfOneNameAreBothShownAndNamed)
{
    TempTree scratch;
    const std::string scan = scratch.Path("twice.json");
    std::ofstream(scan, std::ios::binary) << R"([1,2,{"progname":"ncdu"},[{"name":"/r"},)"
                                             R"([{"name":"a"},{"name":"f1","asize":10}],)"
                                             R"([{"name":"a"},{"name":"f2","asize":20}]]])";
    const TRun report = RunTool({DIRSPAN_REPORT, "--scan", scan, "--tsv"}, scratch);
    EXPECT_EQ(report.Status, 0) << report.Err;
    // Larger folders come first, so the second "a" with its 20 bytes leads, although it is the one
    // that was renamed.
    EXPECT_EQ(report.Out, "20\t/r/a (2)\n10\t/r/a\n");
    EXPECT_EQ(report.Err, "dirspan-report: the scan lists more than one folder '/r/a': one is shown as '/r/a (2)'\n");
    // The name made up for the report also works as an argument, and selects the later folder
    // rather than the first.
    const TRun inside = RunTool({DIRSPAN_REPORT, "--scan", scan, "a (2)", "--tsv"}, scratch);
    EXPECT_EQ(inside.Out, "20\t*/r/a (2)\n") << inside.Err;

    // As gdu writes them: both names that are not UTF-8 as "a\uFFFD".
    if (!Have("gdu"))
        GTEST_SKIP() << "gdu is not installed (tools/setup.sh installs it)";
    TempTree tree;
    // Neither 0xFF nor 0xFE can occur in UTF-8, so two names that differ on disk become the same
    // one in gdu's scan.
    tree.File("a\xFF/f", 1000);
    tree.File("a\xFE/g", 2000);
    const std::string gduScan = scratch.Path("gdu.json");
    ASSERT_EQ(RunTool({"gdu", "-n", "-p", "-o", gduScan, tree.Root()}, scratch).Status, 0);
    const TRun fromGdu = RunTool({DIRSPAN_REPORT, "--scan", gduScan, "--tsv"}, scratch);
    EXPECT_EQ(fromGdu.Status, 0) << fromGdu.Err;
    const std::map<std::string, std::string> shown = TsvFolders(fromGdu.Out, tree.Root());
    // An ASSERT, because the lines below dereference the first and second entries of the map.
    ASSERT_EQ(shown.size(), 2u) << fromGdu.Out;
    // The map sorts by name, and the bare name is a prefix of the one ending in " (2)", so it
    // comes first.
    EXPECT_EQ(shown.begin()->first, "a\xEF\xBF\xBD");
    EXPECT_EQ(std::next(shown.begin())->first, "a\xEF\xBF\xBD (2)");
    std::vector<std::string> sizes{shown.begin()->second, std::next(shown.begin())->second};
    // Which of the two folders gdu lists first is left open: the sizes are sorted, and the test
    // asks only that both are there.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::string>{"1000", "2000"}));
}

} // namespace
