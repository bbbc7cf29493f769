// Saved scans built to take a reader's memory: a huge name, and a small
// compressed file that stands for millions of entries.
#include "ScanMemory.h"
#include "ScanReader.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <zlib.h>

namespace {

// Writes text gzip-compressed, piece by piece, so that a test can make a
// file that expands far beyond what it holds.
class TGzipWriter {
public:
    // Mode "wb9" asks zlib for its strongest compression. A file that cannot be opened fails the
    // test here but does not stop it.
    explicit TGzipWriter(const std::string &path) : gz_(gzopen(path.c_str(), "wb9")) { EXPECT_NE(gz_, nullptr); }
    // Closing writes out what zlib still holds and the gzip trailer, so the file is complete only
    // once the writer is gone.
    ~TGzipWriter() { gzclose(gz_); }
    // gzwrite returns how many uncompressed bytes it took, and 0 on an error, so the result is
    // held against the text's own size.
    void Write(const std::string &text) { EXPECT_EQ(gzwrite(gz_, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size())); }

private:
    gzFile gz_;
};

// The header carries no timestamp, and the outer array is left open for the test to go on from.
const std::string kUndatedHead = R"([1,2,{"progname":"ncdu","progver":"1.18"},)";
// Opens the root folder's array as well, so text added to this needs "]]" to close both.
const std::string kRoot = kUndatedHead + R"([{"name":"/r"})";

// Turns success into the text "no error", so that callers compare strings either way. The offset
// is written only when a TScanError is caught; any other exception passes through.
std::string ErrorOf(const std::string &path, std::uint64_t *offset = nullptr)
{
    try {
        LoadScan(path);
    } catch (const TScanError &e) {
        if (offset)
            *offset = e.Offset;
        return e.what();
    }
    return "no error";
}

TEST(ScanBomb, NamesPastTheLongestPathAreRefusedWhereTheyStart)
{
    TempTree tree;
    struct TCase {
        const char *What;
        // Before stops just short of the name's opening quote, so its size is also the offset the
        // error must give.
        std::string Before, Name, After;
        bool Refused;
    } cases[] = {
        {"a file's name of 4096 bytes", kRoot + R"(,{"name":)", std::string(4096, 'a'), "}]]", false},
        {"a file's name of 4097 bytes", kRoot + R"(,{"name":)", std::string(4097, 'a'), "}]]", true},
        {"a folder's name", kRoot + R"(,[{"name":)", std::string(70000, 'a'), "}]]]", true},
        {"the root's path", kUndatedHead + R"([{"name":)", "/" + std::string(5000, 'a'), "}]]", true},
        {"a name of escapes", kRoot + R"(,{"name":)", [] {
             // Each escape is six characters in the file and two bytes of UTF-8 once decoded. 2048
             // of them would make exactly 4096 bytes, so 2049 is the first count over the limit.
             std::string s;
             for (int i = 0; i < 2049; ++i) // 4098 bytes once decoded
                 s += "\\u00e9";
             return s;
         }(), "}]]", true},
    };
    for (const TCase &c : cases) {
        const std::string path = tree.Path("scan.json");
        // The unnamed stream is closed at the end of this statement, so the whole file is on disk
        // before ErrorOf reads it. Opening it also empties what the case before wrote.
        std::ofstream(path, std::ios::binary) << c.Before << '"' << c.Name << '"' << c.After;
        std::uint64_t offset = 0;
        const std::string error = ErrorOf(path, &offset);
        if (!c.Refused) {
            EXPECT_EQ(error, "no error") << c.What;
            continue;
        }
        EXPECT_NE(error.find("a name longer than 4096 bytes"), std::string::npos) << c.What << ": " << error;
        EXPECT_EQ(offset, c.Before.size()) << c.What << ": the offset of the name's opening quote";
    }
}

TEST(ScanBomb, AHugeCompressedNameIsRefusedWithoutHoldingIt)
{
    // 256 MB of name in well under a megabyte of gzip: refused as soon as it
    // passes the limit, never read whole into memory.
    TempTree tree;
    const std::string path = tree.Path("bomb.json.gz");
    {
        // The block ends the writer's life, and so finishes the file, before it is loaded.
        TGzipWriter gz(path);
        gz.Write(kRoot + R"(,{"name":")");
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 256; ++i)
            gz.Write(block);
        gz.Write(R"("}]])");
    }
    std::uint64_t offset = 0;
    const std::string error = ErrorOf(path, &offset);
    EXPECT_NE(error.find("a name longer than 4096 bytes"), std::string::npos) << error;
    // The nine characters of ,{"name": lie between kRoot and the opening quote. The offset
    // therefore counts uncompressed text, not bytes of the gzip file.
    EXPECT_EQ(offset, kRoot.size() + 9);
}

TEST(ScanBomb, StringsSkippedOrKeptAreBounded)
{
    TempTree tree;
    const std::string path = tree.Path("scan.json");
    // An unknown key's long value is read past and kept nowhere.
    std::ofstream(path, std::ios::binary) << kRoot << R"(,{"name":"f","note":")" << std::string(100000, 'n')
                                          << R"("}]])";
    EXPECT_EQ(ErrorOf(path), "no error");
    // A key is held to the limit even where the reader has no use for it, unlike the long value
    // above.
    std::ofstream(path, std::ios::binary) << kRoot << R"(,{")" << std::string(5000, 'k') << R"(":1,"name":"f"}]])";
    EXPECT_NE(ErrorOf(path).find("a key longer than 4096 bytes"), std::string::npos);
}

// A scan of one folder holding many small files, compressed.
std::string ManyEntries(const TempTree &tree, int entries)
{
    const std::string path = tree.Path("many.json.gz");
    TGzipWriter gz(path);
    gz.Write(kRoot);
    std::string chunk;
    for (int i = 0; i < entries; ++i) {
        // Each entry is 23 characters long, a figure the offset check in
        // LoadingStopsAtTheMemoryBudget relies on.
        chunk += R"(,{"name":"f","asize":1})";
        // Handing over about 1 MB at a time keeps the test from holding the whole text, which is
        // 46 MB for 2,000,000 entries.
        if (chunk.size() > (1 << 20)) {
            gz.Write(chunk);
            chunk.clear();
        }
    }
    gz.Write(chunk + "]]");
    // The writer is destroyed as the function returns, so the caller gets the path of a finished
    // file.
    return path;
}

TEST(ScanBomb, LoadingStopsAtTheMemoryBudget)
{
    TempTree tree;
    // 2,000,000 entries take about 100 MB as a tree; the file, a few hundred KB.
    const std::string path = ManyEntries(tree, 2000000);
    {
        // The budget is tied to this block, so the larger one below is set after this one has
        // gone.
        const TScopedScanMemoryBudget budget(16 << 20);
        std::uint64_t offset = 0;
        const std::string error = ErrorOf(path, &offset);
        EXPECT_NE(error.find("the scan needs more memory than the 16.00 Mb allowed for it"), std::string::npos)
            << error;
        EXPECT_GT(offset, 0u);
        // 2,000,000 entries of 23 characters are 46,000,000 bytes of text, and the refusal must
        // come before that point.
        EXPECT_LT(offset, 2000000u * 23) << "stopped long before the end";
    }
    {
        const TScopedScanMemoryBudget budget(std::size_t(1) << 30);
        // The entries and the root folder that holds them.
        EXPECT_EQ(LoadScan(path).Size(), 2000001u) << "under a budget that is enough, the same file loads";
    }
}

TEST(ScanBomb, MemorySizesAreReadWithTheirUnits)
{
    // Units are powers of 1024, so "64k" is 65536. Zero, a fraction, a sign, an unknown unit and a
    // number too large for 64 bits all give no value.
    struct TCase {
        const char *Text;
        std::optional<std::size_t> Bytes;
    } cases[] = {
        {"1000", 1000},
        {"64k", 64 << 10},
        {"800M", std::size_t(800) << 20},
        {"2G", std::size_t(2) << 30},
        {"3GB", std::size_t(3) << 30},
        {"1T", std::size_t(1) << 40},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"1.5G", std::nullopt},
        {"-1", std::nullopt},
        {"12X", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ParseMemorySize(c.Text), c.Bytes) << c.Text;
}

TEST(ScanBomb, TheDefaultBudgetIsSomeOfTheMemoryThereIs)
{
    const std::size_t budget = ScanMemoryBudget();
    EXPECT_GT(budget, 0u);
    {
        const TScopedScanMemoryBudget set(12345);
        // The budget set is reported to the byte, with no rounding.
        EXPECT_EQ(ScanMemoryBudget(), 12345u);
    }
    EXPECT_EQ(ScanMemoryBudget() > 0, true);
}

} // namespace
