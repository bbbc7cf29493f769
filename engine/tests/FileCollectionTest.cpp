/*
 * Checks which files a folder walk collects, the largest ones and the totals by type, against a
 * count reckoned separately with lstat and fnmatch. The fixture builds a tree of awkward names,
 * equal sizes and one file under two names; Collect runs the scanner over it, Reckon goes over it
 * with std::filesystem, and the results are compared. Other tests take the bounded list of largest
 * files alone, a chain of folders deeper than PATH_MAX, and the text helpers for extensions and
 * CSV. A scanner handed to Collect keeps its cache between calls, so there the order of calls
 * decides the result.
 */
#include "AnalysisCount.h"
#include "CsvText.h"
#include "FileCollection.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stand
// in the namespace of TLargeFile and not in the unnamed one below.
void PrintTo(const TLargeFile &file, std::ostream *out)
{
    *out << file.Bytes << " " << file.Path << " " << file.Modified;
}

namespace {

// What the walk should have collected, reckoned apart from it: every
// non-folder entry below the folder, by lstat, matched by fnmatch(3).
struct TOracle {
    std::vector<TLargeFile> Files; // all of them, largest first
    std::map<std::string, std::pair<std::int64_t, Size>> Types; // lower-case extension -> count, bytes
    std::int64_t Count = 0;
    Size Bytes = 0;
};

// Searches back from the end for the last dot: "archive.tar.gz" gives "gz", ".bashrc" gives
// "bashrc", and both "README" and "trailing." give the empty text. It is written out here instead
// of calling ExtensionOf and FoldExtension, so that a mistake in those would show.
std::string LowerExtension(const std::string &name)
{
    std::string extension;
    for (std::size_t i = name.size(); i-- > 0;)
        if (name[i] == '.') {
            extension = name.substr(i + 1);
            break;
        }
    // Lowers ASCII letters alone, whatever the locale; bytes of other encodings stay as they are.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return extension;
}

// Under FileSize each name counts with its own size; under DiskUsage a file with several names
// counts once, with the blocks it takes.
TOracle Reckon(const std::string &folder, const std::string &patterns, TMeasure measure)
{
    std::vector<std::string> list;
    for (std::size_t start = 0;;) {
        const std::size_t at = patterns.find(';', start);
        // For the last pattern at is npos, and npos less start is still more than what is left, so
        // substr runs to the end of the text.
        list.push_back(patterns.substr(start, at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    TOracle oracle;
    std::set<std::pair<dev_t, ino_t>> linked;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // is_directory follows links, so a link to a folder has to be let through by the second
        // test: it counts as a file, and the iterator does not descend into it by default.
        if (it->is_directory() && !it->is_symlink())
            continue;
        const std::string name = it->path().filename().string();
        // With no flags, a star also matches a leading dot, so "*" takes ".profile" too. A name
        // that several patterns match is still counted once.
        if (std::none_of(list.begin(), list.end(),
                         [&](const std::string &p) { return fnmatch(p.c_str(), name.c_str(), 0) == 0; }))
            continue;
        struct stat st;
        if (::lstat(it->path().c_str(), &st) != 0)
            continue;
        // From lstat, so for a link this is the length of its target's path, not the size of the
        // target.
        Size bytes = st.st_size;
        if (measure == TMeasure::DiskUsage) {
            // Inode numbers are unique within one file system, hence the pair with the device. The
            // first name met is counted and later ones are skipped.
            if (st.st_nlink > 1 && !linked.insert({st.st_dev, st.st_ino}).second)
                continue;
            // st_blocks counts units of 512 bytes whatever block size the file system uses: 8
            // blocks are 4096 bytes.
            bytes = static_cast<Size>(st.st_blocks) * 512;
        }
        // Works on the text of the path alone. fs::relative would resolve links and name the
        // target in place of the link.
        oracle.Files.push_back({bytes, it->path().lexically_relative(folder).string(), st.st_mtim.tv_sec});
        auto &type = oracle.Types[LowerExtension(name)];
        ++type.first;
        type.second += bytes;
        ++oracle.Count;
        oracle.Bytes += bytes;
    }
    // More bytes first, then the shorter path, then byte order. No two paths are equal, so the
    // order is total and the list can be compared entry by entry: of the four files of 4999 bytes,
    // "same/A.txt" comes first because all four paths have the same length and 'A' sorts before
    // 'a'.
    std::sort(oracle.Files.begin(), oracle.Files.end(), [](const TLargeFile &a, const TLargeFile &b) {
        if (a.Bytes != b.Bytes)
            return a.Bytes > b.Bytes;
        return a.Path.size() != b.Path.size() ? a.Path.size() < b.Path.size() : a.Path < b.Path;
    });
    return oracle;
}

// Counts folder with collecting switched on and returns what was collected. Without reuse each
// call has a scanner, and so a cache, of its own; with reuse the cache filled by earlier calls
// answers for folders unless useCache is false.
TFileSummary Collect(const std::string &folder, const std::string &filter, TMeasure measure, std::size_t largest,
                     bool useCache = true, TFolderScanner *reuse = nullptr)
{
    TFolderScanner own;
    TFolderScanner &scanner = reuse ? *reuse : own;
    // With four workers, which of them meets a file varies from run to run, and the result must
    // not depend on it.
    scanner.Threads = 4;
    scanner.CollectFiles = {largest, true};
    TFolderCount count;
    CountFolder(scanner, folder, useCache, filter, count, {}, measure);
    return count.Files;
}

// A home-like tree: random files and folders, and the names that are hard
// to get right.
class FileCollectionTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<std::string> folders =
            ScatterTree(tree, 19, 40, 600,
                        {"photo.jpg", "Photo.JPG", "notes.txt", "README", "archive.tar.gz", ".profile", "Makefile",
                         "song.Mp3", "data.bin"});
        tree.File("bad\xff\xfe.JPG", 3000);         // not UTF-8
        tree.File("sub/\xe9t\xe9.t\xfft", 2999);    // not UTF-8 in the extension too
        tree.File("sub/.bashrc", 1000);             // all extension
        tree.File("sub/.hidden.txt", 1000);         // dot-file with an extension
        tree.File("sub/trailing.", 1000);           // ends in a dot
        tree.File("sub/NOEXT", 1000);
        for (const char *name : {"same/b.jpg", "same/a.jpg", "same/c.JPG", "same/A.txt"})
            tree.File(name, 4999); // equal sizes and lengths: ordered by path
        tree.File("deep/er/big.iso", 40000);
        tree.Link("big.iso", "deep/er/link.iso"); // a link counts as a file of its own
        // One file under two names in two folders: once under the size on disk.
        tree.File("hard/one.dat", 20000);
        // link makes no folders, so the one for the second name has to be there first.
        tree.Folder("hard2");
        EXPECT_EQ(::link(tree.Path("hard/one.dat").c_str(), tree.Path("hard2/two.dat").c_str()), 0);
    }
    TempTree tree;
};

// The linked file's name depends on which worker met it first.
std::vector<TLargeFile> WithoutLinkNames(std::vector<TLargeFile> files)
{
    // Put over both lists before they are compared, so that either name passes while the file's
    // size, time and place in the list still have to agree.
    for (TLargeFile &file : files)
        if (file.Path == "hard/one.dat" || file.Path == "hard2/two.dat")
            file.Path = "(linked)";
    return files;
}

TEST_F(FileCollectionTree, LargestFilesAndTypesAgreeWithAnIndependentCount)
{
    // The second filter mixes both cases of one extension, a single-character wildcard that must
    // also match the byte 0xff, and dot-files, which can match more than one of its patterns.
    for (const std::string filter : {"*", "*.jpg;*.JPG;*README;*.t?t;.*"})
        for (const TMeasure measure : {TMeasure::FileSize, TMeasure::DiskUsage})
            for (const std::size_t largest : {std::size_t{1}, std::size_t{25}, std::size_t{100000}}) {
                SCOPED_TRACE(filter + (measure == TMeasure::DiskUsage ? " on disk " : " size ") +
                             std::to_string(largest));
                const TOracle oracle = Reckon(tree.Root(), filter, measure);
                // Guards against a filter or a tree that yields next to nothing, where the
                // comparisons would pass without testing much.
                ASSERT_GT(oracle.Count, 100);
                const TFileSummary summary = Collect(tree.Root(), filter, measure, largest);
                EXPECT_TRUE(summary.Collected);
                EXPECT_TRUE(summary.Complete);
                // The totals cover every file that matched, including those that did not make the
                // list of the largest.
                EXPECT_EQ(summary.Files, oracle.Count);
                EXPECT_EQ(summary.Bytes, oracle.Bytes);
                std::vector<TLargeFile> expected = oracle.Files;
                // The smaller of the two, because resize would otherwise pad the list with empty
                // entries when 100,000 are asked for.
                expected.resize(std::min(expected.size(), largest));
                // Wherever the linked file makes the list, under either name.
                if (measure == TMeasure::DiskUsage)
                    EXPECT_EQ(WithoutLinkNames(summary.Largest), WithoutLinkNames(expected));
                else
                    EXPECT_EQ(summary.Largest, expected);
                std::map<std::string, std::pair<std::int64_t, Size>> types;
                for (const TFileType &type : summary.Types) {
                    // emplace refuses a key it already has, so a type listed twice fails here
                    // instead of overwriting the first.
                    EXPECT_TRUE(types.emplace(type.Extension, std::pair(type.Count, type.Bytes)).second);
                    // Spellings come without their dot. One is put in front because LowerExtension
                    // would find no extension in a bare "JPG".
                    for (const std::string &spelling : type.Spellings)
                        EXPECT_EQ(LowerExtension("." + spelling), type.Extension);
                }
                EXPECT_EQ(types, oracle.Types);
                // Most bytes first.
                EXPECT_TRUE(std::is_sorted(summary.Types.begin(), summary.Types.end(),
                                           [](const TFileType &a, const TFileType &b) { return a.Bytes > b.Bytes; }));
            }
}

TEST_F(FileCollectionTree, TheSpellingsOfATypeAndTheNamesWithoutOne)
{
    const TFileSummary summary = Collect(tree.Root(), "*", TMeasure::FileSize, 10);
    // A type that is missing comes back as an empty one, so the checks below fail on its contents
    // instead of reading past the end.
    const auto type = [&](const std::string &extension) {
        const auto found = std::find_if(summary.Types.begin(), summary.Types.end(),
                                        [&](const TFileType &t) { return t.Extension == extension; });
        return found == summary.Types.end() ? TFileType{} : *found;
    };
    // Spellings are in byte order, where capitals sort before small letters.
    EXPECT_EQ(type("jpg").Spellings, (std::vector<std::string>{"JPG", "jpg"}));
    EXPECT_EQ(type("mp3").Spellings, (std::vector<std::string>{"Mp3"}));
    EXPECT_EQ(type("bashrc").Count, 1);
    EXPECT_EQ(type("t\xfft").Count, 1);
    const TFileType none = type("");
    EXPECT_EQ(none.Label(), "(no extension)");
    EXPECT_TRUE(none.Spellings.empty());
    // Four kinds of name have no extension, among them "trailing.", with nothing after its dot.
    // Reckon's patterns pick out just these names.
    EXPECT_EQ(none.Count, Reckon(tree.Root(), "*README;*Makefile;NOEXT;trailing.", TMeasure::FileSize).Count);
}

TEST_F(FileCollectionTree, ADescentAnsweredByTheCacheSaysItsListIsShort)
{
    // One scanner for all three calls: the first fills its cache, the second is answered from it,
    // and the third goes around it.
    TFolderScanner scanner;
    EXPECT_TRUE(Collect(tree.Root(), "*", TMeasure::FileSize, 10, true, &scanner).Complete);
    // Every subfolder of "deep" is held by the cache now: its files are not seen.
    const TFileSummary cached = Collect(tree.Path("deep"), "*", TMeasure::FileSize, 10, true, &scanner);
    EXPECT_FALSE(cached.Complete);
    // With the cache off the folders are read again, so the files in "er" are seen and the list is
    // whole.
    const TFileSummary walked = Collect(tree.Path("deep"), "*", TMeasure::FileSize, 10, false, &scanner);
    EXPECT_TRUE(walked.Complete);
    ASSERT_FALSE(walked.Largest.empty());
    // Paths are relative to the folder counted in this call, not to the one the scanner walked
    // first.
    EXPECT_EQ(walked.Largest.front().Path, "er/big.iso");
}

TEST(FileCollection, NothingIsCollectedUnlessAskedFor)
{
    TempTree tree;
    tree.File("a.txt", 10);
    TFolderScanner scanner;
    TFolderCount count;
    CountFolder(scanner, tree.Root(), true, "*", count, {});
    EXPECT_FALSE(count.Files.Collected);
    EXPECT_TRUE(count.Files.Largest.empty());
    EXPECT_TRUE(count.Files.Types.empty());
}

// Sizes run from 0 to 600 and repeat every seven files, so 28 files have 600 bytes and the list of
// 30 is cut among those of 500. Which two of these stay is decided by their paths.
TEST(LargestFiles, KeepsTheLargestInAStableOrderWhateverTheOrderOffered)
{
    std::vector<TLargeFile> files;
    for (int i = 0; i < 200; ++i)
        files.push_back({static_cast<Size>(i % 7) * 100, "f" + std::to_string(i), i});
    std::vector<TLargeFile> expected = files;
    std::sort(expected.begin(), expected.end(), LargerFile);
    expected.resize(30);
    // A fixed seed, so a failing order comes back on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(files.begin(), files.end(), random);
        TLargestFiles a(30), b(30);
        // Each list gets 100 files and drops 70 before the merge. Nothing needed is lost: a file
        // among the 30 largest of all is also among the 30 largest of its own half.
        for (std::size_t i = 0; i < files.size(); ++i)
            (i % 2 ? a : b).Add(files[i]);
        a.Merge(b);
        EXPECT_EQ(a.Sorted(), expected);
    }
}

TEST(LargestFiles, AFolderAndANameRankAsTheirJoinedPath)
{
    // Whether folder + name is taken, set against the joined path.
    const std::vector<std::string> kept = {"b/c", "b/cd", "bb", "a"};
    const struct {
        std::string Folder, Name;
    } offers[] = {{"b/", "c"}, {"b/", "b"}, {"b/", "cc"}, {"b/c/", "x"}, {"", "b"}, {"b", "a"},
                  {"b/cd/", ""}, {"", "a"}, {"a", ""}, {"", ""}, {"b/c", ""}, {"b/cd/e/f/", "g"}};
    for (const auto &offer : offers) {
        // Room for just the four kept, so the list is full and each offer has to beat the last
        // one. With equal sizes that is "b/cd", the longest path: "b/" with "cc" goes before it,
        // "b/c/" with "x" is longer and does not.
        TLargestFiles largest(4);
        for (const std::string &path : kept)
            largest.Add({5, path, 0});
        EXPECT_EQ(largest.Takes(5, offer.Folder, offer.Name), largest.Takes(5, offer.Folder + offer.Name))
            << offer.Folder << "|" << offer.Name;
        // A size above or below that of the kept files settles it, whatever the path.
        EXPECT_TRUE(largest.Takes(6, offer.Folder, offer.Name));
        EXPECT_FALSE(largest.Takes(4, offer.Folder, offer.Name));
    }
}

TEST(FileCollection, AChainPastTheLongestPathGivesTheSameLargestFiles)
{
    // 400 folders of a 20-byte name: the paths pass PATH_MAX half way down,
    // where the walk keeps no path of its own and makes one for the files.
    TempTree tree;
    tree.Folder("chain");
    constexpr int kDepth = 400;
    const std::string level = "level-of-the-chain-x";
    std::vector<TLargeFile> all;
    std::string relative;
    // Each level is made relative to an open descriptor of the one above. A full path would grow
    // to about 8400 bytes, and the system calls refuse those past PATH_MAX.
    int at = ::open(tree.Path("chain").c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kDepth && at >= 0; ++i) {
        // Sizes that repeat, so that ties are ranked by their deep paths.
        const int size = (i * 7) % 5;
        const int file = ::openat(at, "f", O_CREAT | O_WRONLY, 0644);
        EXPECT_EQ(::ftruncate(file, size), 0);
        ::close(file);
        all.push_back({size, relative + "f", 0});
        ::mkdirat(at, level.c_str(), 0755);
        const int next = ::openat(at, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        // If a level could not be made, at is negative here, the loop ends, and the assertion
        // after it reports the failure.
        at = next;
        relative += level + "/";
    }
    ASSERT_GE(at, 0);
    ::close(at);
    std::sort(all.begin(), all.end(), LargerFile);
    // There are 80 files of each size from 0 to 4, so lists of 3 and 50 hold nothing but files of
    // 4 bytes, ranked by path with the shallowest first, while 400 takes them all.
    for (const std::size_t largest : {std::size_t(3), std::size_t(50), std::size_t(kDepth)}) {
        const TFileSummary summary = Collect(tree.Path("chain"), "*", TMeasure::FileSize, largest);
        // A copy in which the modification times can be zeroed, since the expected entries were
        // made without knowing them.
        std::vector<TLargeFile> got = summary.Largest;
        for (TLargeFile &file : got)
            file.Modified = 0;
        ASSERT_EQ(got.size(), largest);
        EXPECT_EQ(got, std::vector<TLargeFile>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(largest)));
    }
}

// ExtensionOf keeps the case it finds, and FoldExtension lowers it afterwards, ASCII letters only:
// the byte 0xc9 comes through unchanged.
TEST(FileTypes, ExtensionIsTheTextAfterTheLastDot)
{
    const struct {
        const char *name, *extension;
    } cases[] = {{"a.txt", "txt"}, {"a.tar.GZ", "GZ"}, {"README", ""}, {".bashrc", "bashrc"}, {"name.", ""},
                 {"x.t\xfft", "t\xfft"}};
    for (const auto &c : cases)
        EXPECT_EQ(ExtensionOf(c.name), c.extension) << c.name;
    EXPECT_EQ(FoldExtension("JpG\xc9"), "jpg\xc9");
}

} // namespace

namespace {

TEST(CsvText, QuotesAsRfc4180AndEscapesBytesThatAreNotUtf8)
{
    // A comma, a quote or a line break puts the field in quotes, and a quote inside is doubled.
    // The empty last field leaves nothing between its comma and the CR LF that ends the record.
    EXPECT_EQ(CsvRecord({"plain", "a,b", "say \"hi\"", "two\r\nlines", ""}),
              "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",\r\n");
    // A byte that is not part of valid UTF-8 becomes a backslash and three octal digits, so 0xff
    // is \377; a character cut short, as in the last case, has each of its bytes escaped.
    // Backslashes are doubled, so a name that really contains the text \377 stays distinct from an
    // escaped byte.
    const struct {
        const char *bytes, *text;
    } cases[] = {{"caf\xc3\xa9", "caf\xc3\xa9"}, {"bad\xff\xfe", "bad\\377\\376"}, {"back\\slash", "back\\\\slash"},
                 {"tab\there", "tab\\there"}, {"\xe2\x82", "\\342\\202"}};
    for (const auto &c : cases)
        EXPECT_EQ(EscapedUtf8(c.bytes), c.text) << c.bytes;
}

} // namespace
