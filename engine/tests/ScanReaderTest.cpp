// Reading saved scans: what a sound file gives, and what each kind of
// broken file says.
#include "ScanReader.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <zlib.h>

namespace {

// The stream is a temporary, so it is flushed and closed at the end of its statement, before the
// caller gets the path to read. Binary mode keeps the bytes as given, and writing the same name
// again replaces the earlier contents.
std::string WriteFile(const TempTree &tree, const std::string &name, const std::string &bytes)
{
    const std::string path = tree.Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string Gzipped(const std::string &bytes)
{
    // Room for the worst case, with 64 bytes to spare for the gzip header and trailer, because the
    // whole input goes through one deflate call that cannot ask for more space.
    uLongf size = compressBound(static_cast<uLong>(bytes.size())) + 64;
    std::string out(size, '\0');
    z_stream z{};
    // Window bits of 15 plus 16 make zlib write a gzip wrapper instead of its own zlib one.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the unused tail of the buffer off; total_out is read while the stream still exists.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Ends in a comma with the outer array still open, so each test appends the root folder and the
// final ']'. The numbers at the front are the major version 1 and the minor version 2.
const std::string kHead = R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":1700000000},)";

TEST(ScanReader, ReadsEntriesNamesAndHeader)
{
    TempTree tree;
    // Names as ncdu writes them (raw bytes) and as \u escapes, a pair among
    // them; a file on a device of its own; unknown keys of every shape.
    const std::string scan = kHead + "\n[{\"name\":\"\\/data\\/x\",\"asize\":4096,\"dsize\":4096,\"dev\":7,"
                                     "\"extra\":{\"a\":[1,{\"b\":null}],\"c\":-1.5e3}},\n"
                                     "{\"name\":\"raw\xff\xfe\",\"asize\":10,\"dsize\":4096},\n"
                                     "{\"name\":\"esc\\u00e9\\ud83d\\ude00\\n\\\"\\\\\",\"asize\":1,\"dev\":9},\n"
                                     "[{\"name\":\"sub\",\"read_error\":true},\n"
                                     "{\"name\":\"l1\",\"asize\":5,\"dsize\":4096,\"ino\":42,\"hlnkc\":true},"
                                     "{\"name\":\"l2\",\"dsize\":4096,\"ino\":43,\"nlink\":3},"
                                     "{\"name\":\"proc\",\"excluded\":\"kernfs\"},{\"name\":\"o\",\"excluded\":\"othfs\"},"
                                     "{\"name\":\"s\",\"asize\":3,\"notreg\":true}]]]\n";
    // Both passes use the same file name, so the reader has to tell gzip from plain JSON by the
    // contents, and both must give the same tree.
    for (const bool gzip : {false, true}) {
        const TScanTree scanTree = LoadScan(WriteFile(tree, "scan.json", gzip ? Gzipped(scan) : scan));
        // Entries are numbered in the order they appear, folders before their contents: 0 is the
        // root, 1 to 3 are raw, esc and sub, and 4 to 8 lie in sub.
        ASSERT_EQ(scanTree.Size(), 9u);
        EXPECT_EQ(scanTree.ProgramName, "ncdu");
        EXPECT_EQ(scanTree.ProgramVersion, "1.18");
        EXPECT_EQ(scanTree.Timestamp, 1700000000);
        EXPECT_EQ(scanTree.MinorVersion, 2);
        EXPECT_EQ(scanTree.Name(0), "/data/x");
        // End is one past the last entry below a folder, so the root of nine entries ends at 9.
        EXPECT_EQ(scanTree.Node(0).End, 9u);
        // Bytes that are not valid UTF-8 come through unchanged, since a file name may hold them.
        EXPECT_EQ(scanTree.Name(1), "raw\xff\xfe");
        EXPECT_EQ(scanTree.Device(1), 7u) << "a device not given is the parent's";
        EXPECT_EQ(scanTree.Name(2), "esc\xC3\xA9\xF0\x9F\x98\x80\n\"\\");
        EXPECT_EQ(scanTree.Device(2), 9u);
        EXPECT_TRUE(scanTree.Folder(3));
        EXPECT_TRUE(scanTree.Entry(3).ReadError);
        EXPECT_EQ(scanTree.Node(4).Parent, 3u);
        EXPECT_TRUE(scanTree.Entry(4).HardLinked);
        EXPECT_EQ(scanTree.Entry(4).Inode, 42u);
        EXPECT_TRUE(scanTree.Entry(5).HardLinked) << "nlink above 1 alone marks a hard link";
        EXPECT_EQ(scanTree.Entry(6).Excluded, TScanExcluded::KernelFs);
        EXPECT_EQ(scanTree.Entry(7).Excluded, TScanExcluded::OtherFs);
        EXPECT_TRUE(scanTree.Entry(8).NotRegular);
        // A folder is found by its full path, with or without a trailing slash, or by its path
        // relative to the root.
        EXPECT_EQ(scanTree.FindFolder("/data/x/sub/"), 3u);
        EXPECT_EQ(scanTree.FindFolder("sub"), 3u);
        EXPECT_EQ(scanTree.FindFolder("/data/x"), 0u);
        EXPECT_EQ(scanTree.FindFolder("raw\xff\xfe"), TScanTree::None) << "a file is no folder";
        EXPECT_EQ(scanTree.FindFolder("/elsewhere"), TScanTree::None);
    }
}

TEST(ScanReader, OlderMinorVersionsAndGdu)
{
    TempTree tree;
    // Minor 0 has no nlink; gdu writes no folder sizes, or totals in keys
    // of their own, and an old gdu wrote totals where the folder's own size
    // belongs: those are not taken as the folder's own.
    const TScanTree old = LoadScan(WriteFile(tree, "old.json", R"([1,0,{},[{"name":"/r"},{"name":"f","asize":2}]])"));
    EXPECT_EQ(old.MinorVersion, 0);
    EXPECT_EQ(old.Size(), 2u);
    const TScanTree gdu = LoadScan(WriteFile(
        tree, "gdu.json",
        R"([1,2,{"progname":"gdu","progver":"5"},[{"name":"/r","asize":9999,"dsize":9999},)"
        R"([{"name":"new","asize":4096,"dsize":4096,"gdu_asize":10,"gdu_dsize":8192},{"name":"f","asize":10}]]])"));
    // The root's 9999 comes without gdu's own total keys, so it is taken for a total and dropped
    // to 0. The folder "new" has gdu_dsize beside dsize, so its 4096 stands.
    EXPECT_EQ(gdu.Node(0).ASize, 0);
    EXPECT_EQ(gdu.Node(0).DSize, 0);
    EXPECT_EQ(gdu.Node(1).DSize, 4096);
}

// A reader that called itself once for each folder level would need 10000 nested calls here.
TEST(ScanReader, DeepNestingNeedsNoStack)
{
    TempTree tree;
    constexpr int kDepth = 10000;
    std::string scan = kHead;
    for (int i = 0; i < kDepth; ++i)
        scan += i == 0 ? "[{\"name\":\"/r\"}" : ",[{\"name\":\"d\"}";
    scan += ",{\"name\":\"f\",\"asize\":1}";
    // One ']' for each open folder and one more for the outer array.
    scan += std::string(kDepth, ']') + "]";
    const TScanTree deep = LoadScan(WriteFile(tree, "deep.json", scan));
    EXPECT_EQ(deep.Size(), static_cast<std::size_t>(kDepth + 1));
    // The folders take the numbers 0 to 9999, so the file is entry 10000 and its parent is the
    // deepest folder, 9999.
    EXPECT_EQ(deep.Node(kDepth).Parent, static_cast<std::uint32_t>(kDepth - 1));
}

TEST(ScanReader, BadInputSaysWhatAndWhere)
{
    TempTree tree;
    const std::string root = kHead + "[{\"name\":\"/r\"}";
    // Offsets inside the tree are counted from here. In the negative size case,
    // ',{"name":"f","asize":' is 21 bytes long, so the '-' stands at afterRoot + 21.
    const std::size_t afterRoot = root.size();
    std::string deepBroken = kHead;
    for (int i = 0; i < 10000; ++i)
        deepBroken += i == 0 ? "[{\"name\":\"/r\"}" : ",[{\"name\":\"d\"}";
    // Of the 10000 open folders 9999 are closed, so the '}' meets the root still open. It is the
    // last byte but one, hence size() - 2 in the table.
    deepBroken += std::string(9999, ']') + "}]";
    // Message is a part of the expected text, not all of it. Offset is the byte the error must
    // name: the bad value, the start of the refused entry, or the end of the input where the file
    // is cut short. Two sizes of 9000000000000000000 each fit in a signed 64-bit number but their
    // sum does not, so the second entry is refused, at 42.
    struct TCase {
        const char *What;
        std::string Bytes;
        std::string Message;
        std::uint64_t Offset;
    } cases[] = {
        {"empty", "", "not an ncdu JSON scan", 0},
        {"not JSON", "hello", "not an ncdu JSON scan: expected '['", 0},
        {"JSON, not a scan", R"({"a":1})", "not an ncdu JSON scan: expected '['", 0},
        {"wrong major version", R"([2,0,{},[{"name":"/r"}]])", "format version 2 is not read", 1},
        {"truncated in the header", R"([1,2,{"progname":"nc)", "ends before", 20},
        {"truncated in the tree", root + ",{\"name\":\"f\",\"asize\":12", "ends before", afterRoot + 23},
        {"truncated after a folder", root + ",[{\"name\":\"d\"}]", "ends before", afterRoot + 15},
        {"root is a file", kHead + R"({"name":"/r"}])", "root is a file where a folder should be", kHead.size()},
        {"folder where an info object should be", kHead + "[[{\"name\":\"/r\"}]]", "a folder where",
         kHead.size() + 1},
        {"no name", kHead + R"([{"asize":1}]])", "without a name", kHead.size() + 1},
        {"a slash in a name", root + R"(,{"name":"a/b"}]])", "not a single file name", afterRoot + 1},
        {"negative size", root + R"(,{"name":"f","asize":-5}]])", "asize is negative", afterRoot + 21},
        {"absurd size", root + R"(,{"name":"f","dsize":99999999999999999999}]])", "dsize is out of range",
         afterRoot + 21},
        {"sizes past any total", root + R"(,{"name":"f","asize":9000000000000000000},)" +
                                     R"({"name":"g","asize":9000000000000000000}]])",
         "add up to more", afterRoot + 42},
        {"fractional size", root + R"(,{"name":"f","asize":1.5}]])", "not a whole number", afterRoot + 21},
        {"bad escape", root + R"(,{"name":"\q"}]])", "unknown escape", afterRoot + 10},
        {"bracket mismatch", root + "}]", "a '}' where a folder's ']' should be", afterRoot},
        {"malformed deep nesting", deepBroken, "a '}' where a folder's ']' should be", deepBroken.size() - 2},
        {"text after the end", root + "]] x", "text after the end", afterRoot + 3},
        {"damaged gzip", Gzipped(root + "]]").substr(0, 20), "", 0},
    };
    for (const TCase &c : cases) {
        const std::string path = WriteFile(tree, "bad.json", c.Bytes);
        try {
            LoadScan(path);
            ADD_FAILURE() << c.What << ": no error";
        } catch (const TScanError &e) {
            // The case's label goes into each failure text, since all cases share one file name
            // and one loop.
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.What << ": " << e.what();
            if (c.Message.empty())
                continue; // where zlib notices varies
            EXPECT_EQ(e.Offset, c.Offset) << c.What << ": " << e.what();
            // The offset has to appear in the text shown to the user as well as in the error's
            // field.
            EXPECT_NE(std::string(e.what()).find("at byte " + std::to_string(c.Offset)), std::string::npos)
                << c.What;
        }
    }
}

} // namespace

namespace {

// Two folders of one name in one folder: no file system has them, but gdu
// writes both "a\xFF" and "a\xFE" as "a\uFFFD". Each stays reachable by a
// path, the later under a name of its own.
TEST(ScanReader, SiblingFoldersOfOneNameAreEachReachable)
{
    TempTree tree;
    // The raw strings need the j delimiter: a name such as "a (2)" contains a parenthesis followed
    // by a quote, which would end a plain raw string.
    const std::string scan = kHead + R"j([{"name":"/r"},)j"
                                     R"j([{"name":"a"},{"name":"f1","asize":10}],)j"
                                     R"j([{"name":"a"},{"name":"f2","asize":20}],)j"
                                     R"j([{"name":"a (2)"},{"name":"f3","asize":30}],)j"
                                     R"j({"name":"a","asize":5},{"name":"a","asize":6},)j"
                                     R"j([{"name":"d"},[{"name":"x"}],[{"name":"x"}],)j"
                                     R"j([{"name":"x"},{"name":"f4","asize":40}]],)j"
                                     R"j([{"name":"p"},[{"name":"x"},{"name":"f5","asize":50}]]]])j";
    const TScanTree scanTree = LoadScan(WriteFile(tree, "twice.json", scan));
    // The second "a" becomes "a (2)". The folder the scan itself calls "a (2)" comes later, finds
    // that name taken and becomes "a (2) (2)". In d, the third "x" finds "x (2)" taken and gets "x
    // (3)".
    const struct {
        std::string path, firstEntry; // the folder's first entry, or "" for none
    } folders[] = {
        {"a", "f1"},        {"a (2)", "f2"}, {"/r/a (2) (2)", "f3"}, {"d/x", ""}, {"d/x (2)", ""},
        {"d/x (3)", "f4"}, {"p/x", "f5"},
    };
    for (const auto &f : folders) {
        const std::uint32_t found = scanTree.FindFolder(f.path);
        ASSERT_NE(found, TScanTree::None) << f.path;
        // Path must lead back to the path that found the folder; relative ones gain the root's
        // "/r/".
        EXPECT_EQ(scanTree.Path(found), f.path.starts_with("/") ? f.path : "/r/" + f.path);
        // Checked before the next entry is looked at, because the entry after an empty folder
        // belongs to something else: after the first d/x comes its sibling.
        const bool empty = scanTree.Node(found).End == found + 1;
        // The first entry tells which of the folders of one name was really found.
        EXPECT_EQ(empty ? std::string() : std::string(scanTree.Name(found + 1)), f.firstEntry) << f.path;
    }
    // Files keep their names; so do folders of one name in two folders.
    EXPECT_EQ(scanTree.FindFolder("a (3)"), TScanTree::None);
    // Only the later folders of a shared name are listed, not the files called "a" nor p/x. The
    // loop below indexes Renamed, so a wrong count must stop the test here.
    ASSERT_EQ(scanTree.Renamed.size(), 4u);
    const struct {
        std::string path, scanName;
    } renamed[] = {{"/r/a (2)", "a"}, {"/r/a (2) (2)", "a (2)"}, {"/r/d/x (2)", "x"}, {"/r/d/x (3)", "x"}};
    // Renamed follows the order of the scan and keeps, for each folder, the name it had there.
    for (std::size_t i = 0; i < std::size(renamed); ++i) {
        EXPECT_EQ(scanTree.Path(scanTree.Renamed[i].Folder), renamed[i].path);
        EXPECT_EQ(scanTree.Renamed[i].ScanName, renamed[i].scanName);
    }
}

} // namespace
