#include "AnalysisCount.h"
#include "FileCollection.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void PrintTo(const TLargeFile &file, std::ostream *out);

namespace {

std::string Repeat(const std::string &part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

TEST(LargestFilesOrder, EqualSizesGoShorterPathFirstThenByteForByte)
{
    const std::string deep = Repeat("d/", 5000);
    // first goes before second.
    const struct {
        TLargeFile First, Second;
    } cases[] = {
        // Same size, different lengths: the shorter path first, whatever its bytes.
        {{5, "b/f", 0}, {5, "a/b/f", 0}},
        {{5, "zz", 0}, {5, "a/zz", 0}},
        {{5, deep + "f", 0}, {5, deep + "d/f", 0}},
        {{5, "", 0}, {5, "a", 0}},
        // Same size, same length: byte for byte, as unsigned bytes.
        {{5, "a/x", 0}, {5, "b/x", 0}},
        {{5, "A.txt", 0}, {5, "a.jpg", 0}},
        {{5, deep + "a", 0}, {5, deep + "b", 0}},
        {{5, "x\x7f", 0}, {5, "x\xff", 0}},
        // Different sizes: the larger first, whatever its path.
        {{6, "long/er/path", 0}, {5, "a", 0}},
        {{6, deep + "f", 0}, {5, "f", 0}},
        {{1000, "b", 0}, {999, "a", 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.First.Path.substr(0, 20) + " | " + c.Second.Path.substr(0, 20));
        EXPECT_TRUE(LargerFile(c.First, c.Second));
        EXPECT_FALSE(LargerFile(c.Second, c.First));
        EXPECT_FALSE(LargerFile(c.First, c.First));
        // A list with room for one keeps the first, offered in either
        // order, whole or as a folder and a name.
        for (const bool firstFirst : {true, false}) {
            TLargestFiles one(1);
            one.Add(firstFirst ? c.First : c.Second);
            one.Add(firstFirst ? c.Second : c.First);
            ASSERT_EQ(one.Sorted().size(), 1u);
            EXPECT_EQ(one.Sorted().front(), c.First);
        }
        TLargestFiles holding(1);
        holding.Add(c.Second);
        const std::size_t slash = c.First.Path.rfind('/') + 1; // 0 when there is none
        EXPECT_TRUE(holding.Takes(c.First.Bytes, c.First.Path.substr(0, slash), c.First.Path.substr(slash)));
        holding.Add(c.First.Bytes, c.First.Path.substr(0, slash), c.First.Path.substr(slash), 0);
        EXPECT_EQ(holding.Sorted(), std::vector<TLargeFile>{c.First});
    }
}

TEST(LargestFilesOrder, AChainOfFilesOfOneSizeListsTheFilesNearestTheTop)
{
    // Every level of the chain holds a one-byte "f": the list is the files
    // of the first levels, the top one first, offered top down or bottom up.
    constexpr int kDepth = 2100; // paths of 4,200 bytes at the bottom
    std::vector<std::string> paths;
    std::string folder;
    for (int i = 0; i < kDepth; ++i, folder += "d/")
        paths.push_back(folder + "f");
    const std::vector<TLargeFile> expected = {{1, "f", 0}, {1, "d/f", 0}, {1, "d/d/f", 0}};
    for (const bool topDown : {true, false}) {
        TLargestFiles largest(3);
        for (int i = 0; i < kDepth; ++i) {
            const std::string &path = paths[static_cast<std::size_t>(topDown ? i : kDepth - 1 - i)];
            largest.Add(1, std::string_view(path).substr(0, path.size() - 1), "f", 0);
        }
        EXPECT_EQ(largest.Sorted(), expected) << (topDown ? "top down" : "bottom up");
    }

    // The same through a walk, whose paths pass PATH_MAX near the bottom.
    TempTree tree;
    tree.Chain("d", kDepth, 1);
    TFolderScanner scanner;
    scanner.Threads = 4;
    scanner.CollectFiles = {3, false};
    TFolderCount count;
    CountFolder(scanner, tree.Root(), false, "*", count, {}, TMeasure::FileSize);
    EXPECT_EQ(count.Files.Files, kDepth);
    std::vector<TLargeFile> got = count.Files.Largest;
    for (TLargeFile &file : got)
        file.Modified = 0;
    EXPECT_EQ(got, expected);
}

} // namespace
