// A saved scan answers as the walk does: the scan's entries counted as they
// are saved, and a scan written and read back, against CountFolder on the
// same tree.
#include "AnalysisCount.h"
#include "AsNobody.h"
#include "FolderScanner.h"
#include "ScanCounter.h"
#include "ScanExport.h"
#include "ScanQuery.h"
#include "ScanReader.h"
#include "ScanWriter.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names a JSON writer must escape, bytes that are not valid UTF-8, a semicolon, which also
// separates the patterns of a filter, and extensions in both cases.
const std::vector<std::string> kScanNames = {
    "plain", "with space", "new\nline", "\"quoted\"", "back\\slash", "ctl\x01\x1b", "semi;colon",
    "bad-\xFF\xFE-utf8", "caf\xC3\xA9", "x.jpg", "y.GIF", "z.gif",
};

// Random folders and files, hard links within a folder and across folders,
// a sparse file, links and a deep chain.
void MakeScanTree(const TempTree &tree, unsigned seed)
{
    // The steps below use indexes up to 8, so ScatterTree has to return at least nine folders.
    const std::vector<std::string> folders = ScatterTree(tree, seed, 30, 200, kScanNames);
    tree.File(folders[3] + "/linked.jpg", 9000);
    // One file under two names in the same folder, and below under a third name in another folder,
    // so hard links are met both within one row's total and across folders.
    ASSERT_EQ(::link(tree.Path(folders[3] + "/linked.jpg").c_str(), tree.Path(folders[3] + "/again.jpg").c_str()), 0);
    ASSERT_EQ(::link(tree.Path(folders[3] + "/linked.jpg").c_str(), tree.Path(folders[8] + "/far.jpg").c_str()), 0);
    tree.File("top-linked", 20000);
    // Both names lie directly in the run's folder, so this pair falls among the loose files and
    // not in a subfolder's row.
    ASSERT_EQ(::link(tree.Path("top-linked").c_str(), tree.Path("top-again").c_str()), 0);
    // Its length is far more than the blocks it takes, which sets the two measures apart.
    tree.SparseFile(folders[5] + "/sparse.gif", 5'000'000);
    tree.Link("x.jpg0", folders[2] + "/link.jpg");
    tree.Link(folders[4], "link-to-folder");
    tree.Chain("deep", 300, 3);
}

// A saved scan's walk on this many worker threads; 0 chooses by the disk.
TScanExportOptions Workers(unsigned threads)
{
    TScanExportOptions options;
    options.Threads = threads;
    return options;
}

std::string ReadAll(const std::string &path)
{
    // Binary mode keeps the bytes as they are, so that two scans can be compared exactly.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts error lists in one order before they are compared, since only their contents have to agree.
// The copy leaves the caller's list alone.
std::vector<std::pair<std::string, int>> Sorted(std::vector<std::pair<std::string, int>> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// These are EXPECT checks, so one run reports every field that differs, with `what` naming the
// combination being tried.
void ExpectSameRow(const TFolderRow &walk, const TFolderRow &scan, const std::string &what)
{
    EXPECT_EQ(scan.Kind, walk.Kind) << what;
    EXPECT_EQ(scan.Path, walk.Path) << what;
    EXPECT_EQ(scan.Total, walk.Total) << what;
    EXPECT_EQ(scan.Files, walk.Files) << what;
    EXPECT_EQ(scan.Counted, walk.Counted) << what;
    EXPECT_EQ(scan.Unreadable.Count, walk.Unreadable.Count) << what;
    EXPECT_EQ(Sorted(scan.Unreadable.First), Sorted(walk.Unreadable.First)) << what;
}

void ExpectSameCount(const TFolderCount &walk, const TFolderCount &scan, const std::string &what)
{
    EXPECT_EQ(scan.Path, walk.Path) << what;
    // The loop below indexes both lists by the walk's size, so unequal sizes must stop here. Rows
    // are matched by position, which means their order has to agree too.
    ASSERT_EQ(scan.Rows.size(), walk.Rows.size()) << what;
    for (std::size_t i = 0; i < walk.Rows.size(); ++i)
        ExpectSameRow(walk.Rows[i], scan.Rows[i], what + " " + walk.Rows[i].Path);
    ExpectSameRow(walk.Loose, scan.Loose, what + ", loose files");
    EXPECT_EQ(scan.RunningTotal, walk.RunningTotal) << what;
    EXPECT_EQ(scan.ErrorCount, walk.ErrorCount) << what;
    EXPECT_EQ(Sorted(scan.Errors), Sorted(walk.Errors)) << what;
    EXPECT_FALSE(scan.Cancelled) << what;
}

// Exports the folder, counting the entries saved on the way, then
// reads the scan back and checks its count of the folder and of a few
// folders inside it.
void CheckRoundTrip(const TempTree &tree, const std::string &scanPath, const std::vector<std::string> &inside)
{
    for (const TMeasure measure : {TMeasure::FileSize, TMeasure::DiskUsage}) {
        for (const std::string filter : {"*", "*.jpg;*.gif;?a*"}) {
            const std::string what = filter + (measure == TMeasure::DiskUsage ? " on disk" : "");
            // A new scanner for each measure and filter keeps totals cached for one combination
            // out of the next.
            TFolderScanner scanner;
            TFolderCount walk;
            CountFolder(scanner, tree.Root(), false, filter, walk, {}, measure);

            // As many workers as the disk calls for, one alone, and several.
            for (const unsigned workers : {0u, 1u, 3u}) {
                // The same path is written once per worker count. Without O_TRUNC a shorter scan
                // would keep the tail of the one before it.
                const int fd = ::open(scanPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                ASSERT_GE(fd, 0);
                TScanWriter writer(fd, "dirspan", "test", 1);
                // The counter is fed during the export itself, so its count comes from the entries
                // as they are saved and not from the file.
                TScanCounter counter(tree.Root(), filter, measure);
                ASSERT_TRUE(ExportScan(tree.Root(), writer, &counter, Workers(workers)));
                // Finish runs while the descriptor is still open. The test opened the descriptor
                // and closes it itself.
                writer.Finish();
                ::close(fd);
                ASSERT_TRUE(counter.Done());
                ExpectSameCount(walk, counter.Count(), "export walk, " + std::to_string(workers) + " workers, " + what);
            }

            // The file now holds the last export, the one made with three workers.
            const TScanTree scan = LoadScan(scanPath);
            // Entry 0 is the run's folder, and its name is the full path where other entries have
            // only their own name.
            ASSERT_EQ(scan.Name(0), tree.Root());
            TFolderCount fromScan;
            CountScanFolder(scan, 0, tree.Root(), filter, measure, fromScan);
            ExpectSameCount(walk, fromScan, "scan, " + what);

            for (const std::string &relative : inside) {
                const std::string path = tree.Path(relative);
                TFolderCount walkInside, scanInside;
                CountFolder(scanner, path, false, filter, walkInside, {}, measure);
                const std::uint32_t found = scan.FindFolder(path);
                // None is no entry's number, so it must be caught before CountScanFolder takes it
                // as one.
                ASSERT_NE(found, TScanTree::None) << path;
                CountScanFolder(scan, found, path, filter, measure, scanInside);
                ExpectSameCount(walkInside, scanInside, "scan at " + relative + ", " + what);
            }
        }
    }
}

// What only a scan file can hold here: folders on kernel file systems, read
// errors of folders and of files, hard links marked as ncdu marks them.
TEST(ScanCount, MarksFromTheScanFile)
{
    TempTree out;
    const std::string path = out.Path("marks.json");
    // In /r lie the kernel file system proc, the folder a, and l1 and l2, which share inode 1.
    // Folder a holds the kernel file system sys, f.jpg, the unreadable folder locked, and the file
    // bad, which has a read error.
    std::ofstream(path) << R"([1,2,{},[{"name":"/r","asize":4096,"dsize":4096},)"
                           R"([{"name":"proc","excluded":"kernfs"}],)"
                           R"([{"name":"a","asize":4096,"dsize":4096},)"
                           R"([{"name":"sys","dsize":4096,"excluded":"kernfs"}],)"
                           R"({"name":"f.jpg","asize":10,"dsize":4096},)"
                           R"([{"name":"locked","dsize":4096,"read_error":true}],)"
                           R"({"name":"bad","read_error":true}],)"
                           R"({"name":"l1","asize":5,"dsize":4096,"ino":1,"hlnkc":true},)"
                           R"({"name":"l2","asize":5,"dsize":4096,"ino":1,"hlnkc":true}]])";
    const TScanTree scan = LoadScan(path);
    TFolderCount disk, size;
    CountScanFolder(scan, 0, "/r", "*", TMeasure::DiskUsage, disk);
    CountScanFolder(scan, 0, "/r", "*", TMeasure::FileSize, size);
    // Only proc and a get rows; l1 and l2 are files of /r itself and go to Loose.
    ASSERT_EQ(disk.Rows.size(), 2u);
    EXPECT_EQ(disk.Rows[0].Path, "/r/proc");
    EXPECT_EQ(disk.Rows[0].Kind, TRowKind::PseudoFileSystem);
    EXPECT_EQ(disk.Rows[1].Path, "/r/a");
    EXPECT_EQ(disk.Rows[1].Kind, TRowKind::Subfolder);
    // a: its own blocks and f.jpg's; nothing of the folder that could not be
    // opened nor of the kernel file system below it.
    EXPECT_EQ(disk.Rows[0].Total, 0);
    EXPECT_EQ(disk.Rows[1].Total, 8192);
    EXPECT_EQ(disk.Loose.Total, 4096) << "two names of one file count once";
    // Files counts names, so it stays at two although the blocks are counted once.
    EXPECT_EQ(disk.Loose.Files, 2);
    EXPECT_EQ(disk.RunningTotal, 4096 + 8192 + 4096) << "with the run folder's own blocks";
    // By file size only the 10 bytes of f.jpg count; the asize of 4096 saved for the folder itself
    // is left out.
    EXPECT_EQ(size.Rows[1].Total, 10);
    // By file size both names of the linked file count, 5 + 5, where disk usage took its blocks
    // once.
    EXPECT_EQ(size.Loose.Total, 10);
    // 10 from a and 10 from the loose files, with nothing for /r itself.
    EXPECT_EQ(size.RunningTotal, 20);
    EXPECT_EQ(disk.Rows[1].Unreadable.Count, 2); // locked, and a for its file "bad"
    EXPECT_EQ(Sorted(disk.Errors),
              (std::vector<std::pair<std::string, int>>{{"/r/a", EACCES}, {"/r/a/locked", EACCES}}));
    EXPECT_EQ(disk.ErrorCount, 2);
    TFolderCount inside;
    // FindFolder is given a name relative to the scan's root here, while CheckRoundTrip gives it a
    // full path; both forms have to work.
    CountScanFolder(scan, scan.FindFolder("a"), "/r/a", "*", TMeasure::DiskUsage, inside);
    // Only the blocks of f.jpg: bad has no size saved, and the folder's own blocks belong to the
    // running total, not to its loose files.
    EXPECT_EQ(inside.Loose.Total, 4096);
    EXPECT_EQ(inside.Loose.Files, 2) << "a file that could not be looked at still counts as one";
    // The rows are sys and locked. Neither adds anything to the total, although both were saved
    // with a dsize of 4096.
    ASSERT_EQ(inside.Rows.size(), 2u);
    EXPECT_EQ(inside.Rows[0].Total, 0);
    EXPECT_EQ(inside.Rows[1].Total, 0);
}

TEST(ScanCount, ScanAnswersAsTheWalk)
{
    TempTree tree;
    MakeScanTree(tree, 11);
    // The scan is saved in a second tree, so that the file being written is not itself part of
    // what is counted.
    TempTree out;
    std::vector<std::string> inside;
    // GetFolders gives full paths. Dropping the root and the slash after it leaves the relative
    // form CheckRoundTrip expects.
    for (const std::string &folder : TFolderScanner().GetFolders(tree.Root()))
        inside.push_back(folder.substr(tree.Root().size() + 1));
    CheckRoundTrip(tree, out.Path("scan.json"), inside);
}

TEST(ScanCount, UnreadableFoldersMarkedAsTheWalkMarksThem)
{
    // Root can list a folder whatever its mode, so as root the folders closed below would not be
    // unreadable at all.
    DIRSPAN_RUN_AS_NOBODY();
    TempTree tree;
    MakeScanTree(tree, 12);
    tree.File("a/b/locked/secret.jpg", 4000);
    tree.File("a/b/seen.jpg", 10);
    // One closed folder directly in the run's folder and one further down, so the mark is checked
    // both on a row's own folder and on one deep inside a row.
    tree.File("locked-top/x", 10);
    ::chmod(tree.Path("a/b/locked").c_str(), 0);
    ::chmod(tree.Path("locked-top").c_str(), 0);
    TempTree out;
    // Both folders lie above a/b/locked, so their counts have to show the error found below them.
    // A failed ASSERT inside returns from CheckRoundTrip alone, and the modes are still put back
    // afterwards.
    CheckRoundTrip(tree, out.Path("scan.json"), {"a", "a/b"});
    ::chmod(tree.Path("a/b/locked").c_str(), 0755);
    ::chmod(tree.Path("locked-top").c_str(), 0755);
}

TEST(ScanWriter, WritesWhatTheFormatAsks)
{
    TempTree out;
    const std::string path = out.Path("w.json");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    {
        // Name, version and time are fixed, because the header is compared character by character
        // below.
        TScanWriter writer(fd, "dirspan", "1.4", 1700000000);
        TScanEntry root;
        root.Name = "/r";
        root.Folder = true;
        root.ASize = root.DSize = 4096;
        root.Device = 5;
        // Entries go into the folder opened last and not yet ended, so each BeginFolder needs its
        // EndFolder, even for a folder with nothing in it.
        writer.BeginFolder(root);
        TScanEntry file;
        // A quote, a backslash, a control character, a newline and a byte that is not UTF-8. The
        // first four are escaped in the file and the last is written as it is.
        file.Name = "q\"\\\x01\n\xff";
        file.Device = 5;
        writer.File(file);
        TScanEntry linked;
        linked.Name = "l";
        // This differs from the root's device 5, so the entry gets a "dev" key; entries on device
        // 5 inside the root get none.
        linked.Device = 6;
        linked.ASize = 3;
        linked.DSize = 4096;
        linked.Inode = 77;
        linked.Links = 2;
        // This entry is the one that brings out the ino, hlnkc and nlink keys.
        linked.HardLinked = true;
        linked.NotRegular = false;
        writer.File(linked);
        TScanEntry sub;
        sub.Name = "s";
        sub.Folder = true;
        sub.Device = 5;
        sub.ReadError = true;
        writer.BeginFolder(sub);
        writer.EndFolder();
        TScanEntry proc;
        proc.Name = "proc";
        proc.Folder = true;
        proc.Device = 9;
        proc.Excluded = TScanExcluded::KernelFs;
        writer.BeginFolder(proc);
        writer.EndFolder();
        TScanEntry link;
        link.Name = "sym";
        link.Device = 5;
        link.ASize = 1;
        link.NotRegular = true;
        writer.File(link);
        writer.EndFolder();
        writer.Finish();
    }
    ::close(fd);
    // Sizes of zero are left out, as is a device equal to that of the folder above. The first file
    // is therefore saved as its name alone.
    EXPECT_EQ(ReadAll(path), "[1,2,{\"progname\":\"dirspan\",\"progver\":\"1.4\",\"timestamp\":1700000000},\n"
                             "[{\"name\":\"/r\",\"asize\":4096,\"dsize\":4096,\"dev\":5},\n"
                             "{\"name\":\"q\\\"\\\\\\u0001\\n\xff\"},\n"
                             "{\"name\":\"l\",\"asize\":3,\"dsize\":4096,\"dev\":6,\"ino\":77,\"hlnkc\":true,\"nlink\":2},\n"
                             "[{\"name\":\"s\",\"read_error\":true}],\n"
                             "[{\"name\":\"proc\",\"dev\":9,\"excluded\":\"kernfs\"}],\n"
                             "{\"name\":\"sym\",\"asize\":1,\"notreg\":true}]]\n");
    // Entries are numbered in the order of the file: 0 is /r, 1 the file with the odd name, 2 the
    // linked file and 3 the folder s.
    const TScanTree back = LoadScan(path);
    EXPECT_EQ(back.Name(1), "q\"\\\x01\n\xff");
    EXPECT_EQ(back.Device(2), 6u);
    // The folder s was saved without a "dev" key, so the reader has to take the device from the
    // folder above it.
    EXPECT_EQ(back.Device(3), 5u);
}

// The same entries in the same order whatever the number of workers, and
// a stop that leaves nothing behind.
TEST(ExportScan, WorkersFeedInTheWalksOrder)
{
    TempTree tree;
    MakeScanTree(tree, 13);
    TempTree out;
    std::vector<std::string> texts;
    for (const unsigned workers : {0u, 1u, 2u, 5u}) {
        const std::string path = out.Path("w" + std::to_string(workers) + ".json");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // The time is the same for each export, or the headers alone would make the texts differ.
        TScanWriter writer(fd, "dirspan", "test", 1);
        ASSERT_TRUE(ExportScan(tree.Root(), writer, nullptr, Workers(workers)));
        writer.Finish();
        ::close(fd);
        texts.push_back(ReadAll(path));
    }
    for (std::size_t i = 1; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], texts[0]) << i;
    for (const int after : {1, 10, 40}) {
        TScanTree scan;
        TScanExportOptions walk = Workers(3);
        int asked = 0;
        // Says no the first `after` times it is asked and yes from then on: with 1, the second
        // question stops the walk. The export must then report failure and leave the tree
        // incomplete.
        walk.ShouldStop = [&] { return ++asked > after; };
        EXPECT_FALSE(ExportScan(tree.Root(), scan, nullptr, walk));
        EXPECT_FALSE(scan.Complete());
    }
}

TEST(ExportScan, OpensFoldersPastTheDescriptorWindow)
{
    // Deeper than the descriptors the walk may keep: folders are reached
    // from an anchor name by name, and every level is still listed once.
    TempTree tree;
    // 391 levels, against the limit of 64 open descriptors set below.
    const int depth = 128 * 3 + 7;
    tree.Chain("d", depth, 2);
    tree.File("d/side/f", 5); // a second subfolder at the top, walked after the chain
    struct rlimit saved;
    ::getrlimit(RLIMIT_NOFILE, &saved);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again.
    struct rlimit tight = saved;
    tight.rlim_cur = 64; // far fewer than the tree's levels
    for (const unsigned workers : {1u, 2u}) {
        TScanTree scan;
        ::setrlimit(RLIMIT_NOFILE, &tight);
        // The tight limit holds for the export alone. The result is checked after the old limit is
        // back, so a failure does not leave it tight for later tests.
        const bool done = ExportScan(tree.Root(), scan, nullptr, Workers(workers));
        ::setrlimit(RLIMIT_NOFILE, &saved);
        ASSERT_TRUE(done);
        std::size_t folders = 0, files = 0;
        for (std::uint32_t i = 0; i < scan.Size(); ++i)
            (scan.Folder(i) ? folders : files)++;
        // The 391 levels of the chain, the run's folder and d/side make 393 folders. A level
        // listed twice or missed would change the sum.
        EXPECT_EQ(folders, static_cast<std::size_t>(depth) + 2) << workers;
        // One file in each level of the chain, and d/side/f.
        EXPECT_EQ(files, static_cast<std::size_t>(depth) + 1) << workers;
        EXPECT_NE(scan.FindFolder("d/side"), TScanTree::None) << workers;
    }
}

} // namespace

TEST(ScanWriter, NamesTheHostWhenGivenAndTheReaderReadsIt)
{
    TempTree out;
    // The quotes in the first host have to be escaped in the file. The empty host stands for none
    // given.
    for (const std::string &host : {std::string("server \"1\""), std::string()}) {
        const std::string path = out.Path("h.json");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        {
            TScanWriter writer(fd, "dirspan", "1.4", 1700000000, host);
            TScanEntry root;
            root.Name = "/r";
            root.Folder = true;
            writer.BeginFolder(root);
            writer.EndFolder();
            writer.Finish();
        }
        ::close(fd);
        std::ifstream in(path);
        std::string head;
        // Reads up to the first closing brace and drops it, which is why the expected texts end
        // without one. That brace ends the header object, since the host has none in it.
        std::getline(in, head, '}');
        EXPECT_EQ(head, host.empty() ? R"([1,2,{"progname":"dirspan","progver":"1.4","timestamp":1700000000)"
                                     : R"([1,2,{"progname":"dirspan","progver":"1.4","timestamp":1700000000,)"
                                       R"("hostname":"server \"1\"")");
        // The reader undoes the escapes, and a header with no "hostname" key gives an empty host.
        EXPECT_EQ(LoadScan(path).Host, host);
    }
}
