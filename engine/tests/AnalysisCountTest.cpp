/*
 * Checks a folder count from the scan to the texts shown for it. The count tests build a small
 * tree on disk, let CountFolder fill a TFolderCount through a scanner, and then read that one
 * count as totals, rows, title lines and bars. The smaller tests pin down the size texts, the
 * descending comparison and the relative paths those texts rest on. Where a routine name is
 * expected in Trail, it is read straight after the call that leaves it.
 */
#include "AnalysisCount.h"
#include "RoutineTrail.h"
#include "SizeText.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ChooseBestSizeScale, ScalesAndRounds)
{
    // The unit is chosen before rounding: 1048575 is one byte short of 1 Mb, so it stays in Kb and
    // rounds up to 1024.00. In the last case eight digits cannot hold the rounded 100000000, so
    // the text turns to an exponent.
    const struct {
        long double size;
        const char *text;
    } cases[] = {
        {0, "0.00 Bytes"},
        {1023, "1023.00 Bytes"},
        {1024, "1.00 Kb"},
        {1536, "1.50 Kb"},
        {1048575, "1024.00 Kb"},
        {1048576, "1.00 Mb"},
        {1073741824, "1.00 Gb"},
        {5.0L * 1073741824 + 7, "5.00 Gb"},
        {12345678.905L * 1073741824, "12345679.00 Gb"}, // 8 significant digits first
        {99999999.994L * 1073741824, "1.0000000E+08 Gb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseBestSizeScale(c.size), c.text) << static_cast<double>(c.size);
    EXPECT_EQ(Trail::Get(), "ChooseBestSizeScale");
}

TEST(BarSortCompareDescending, OrdersLargestFirst)
{
    EXPECT_EQ(BarSortCompareDescending(2, 1), -1);
    EXPECT_EQ(BarSortCompareDescending(1, 2), 1);
    EXPECT_EQ(BarSortCompareDescending(3, 3), 0);
    EXPECT_EQ(Trail::Get(), "BarSortCompareDescending");
}

// Flattens bars to sorted strings, so a comparison does not depend on the order in which the bars
// were made.
std::vector<std::string> Labels(const std::vector<TBarText> &bars)
{
    std::vector<std::string> labels;
    for (const TBarText &b : bars)
        labels.push_back(b.Lead + b.Tail + " | " + b.StringData);
    std::sort(labels.begin(), labels.end());
    return labels;
}

TEST(AnalysisCount, TitleAndBarsOfAFolder)
{
    TempTree tree;
    tree.File("big/a.txt", 1536);
    tree.Folder("empty");
    tree.File("zero/none.txt", 0);
    tree.File("loose.txt", 2048);
    tree.File("other.bin", 100);

    // With and without a trailing slash the folder's rows must have the same paths; only the loose
    // files' bar repeats the path as it was given.
    for (const std::string &path : {tree.Root(), tree.Root() + "/"}) {
        TFolderScanner scanner;
        TFolderCount count;
        std::size_t calls = 0;
        TCountHooks hooks;
        // The index must equal the number of calls so far, which proves the subfolders are
        // announced as 0, 1, 2 with no gap.
        hooks.BeforeSubfolder = [&](std::size_t i) { EXPECT_EQ(i, calls++); };
        CountFolder(scanner, path, true, "*.txt", count, hooks);
        EXPECT_EQ(calls, 3u);
        // other.bin fails the filter, so its 100 bytes are left out: 3584 / 1024 gives the 3.50 Kb
        // of the title.
        EXPECT_EQ(count.RunningTotal, 1536 + 2048);
        EXPECT_EQ(CountTitleLines("Texts", count), (std::vector<std::string>{"Filter: Texts", "Total Size: 3.50 Kb"}));
        const std::string arrow = "   \xC2\xBB   ";
        // A subfolder with nothing in it still gets a bar. The star before the path tells the
        // loose files' bar from a subfolder's.
        EXPECT_EQ(Labels(MakeBarTexts(path, count)),
                  (std::vector<std::string>{
                      "0.00 Bytes" + arrow + "empty | " + tree.Path("empty"),
                      "0.00 Bytes" + arrow + "zero | " + tree.Path("zero"),
                      "1.50 Kb" + arrow + "big | " + tree.Path("big"),
                      "2.00 Kb" + arrow + "1 files | *" + path,
                  }));
    }
}

TEST(AnalysisCount, NoLooseBarForEmptyLooseFiles)
{
    TempTree tree;
    tree.File("a", 0);
    tree.File("b", 0);
    TFolderScanner scanner;
    TFolderCount count;
    CountFolder(scanner, tree.Root(), true, "*", count, {});
    // Both files are counted, yet their total is 0, and that alone leaves the loose bar out.
    EXPECT_EQ(count.Loose.Files, 2);
    EXPECT_TRUE(MakeBarTexts(tree.Root(), count).empty());
    EXPECT_EQ(CountTitleLines("All files", count).back(), "Total Size: 0.00 Bytes");
}

TEST(AnalysisCount, CancelStopsBeforeTheNextSubfolder)
{
    TempTree tree;
    for (const char *name : {"a", "b", "c"})
        tree.File(std::string(name) + "/f", 1000);
    tree.File("loose", 10);
    TFolderScanner scanner;
    scanner.CancelRequested = true; // left over from an earlier run: cleared
    TFolderCount count;
    std::size_t measured = 0;
    TCountHooks hooks;
    hooks.BeforeSubfolder = [&](std::size_t) {
        if (++measured == 2)
            scanner.CancelRequested = true; // clicked while the second is measured
    };
    CountFolder(scanner, tree.Root(), true, "*", count, hooks);
    EXPECT_EQ(measured, 2u);
    EXPECT_TRUE(count.Cancelled);
    // The loose files, the first subfolder, and any other the workers had
    // already finished; never a part of one.
    ASSERT_EQ(count.Rows.size(), 3u);
    EXPECT_TRUE(count.Loose.Counted);
    // How many subfolders were finished depends on the workers' timing, so the expected total is
    // built from the rows marked as counted: 1010 with one of them, 2010 with two.
    Size expected = 10;
    for (const TFolderRow &row : count.Rows)
        if (row.Counted) {
            EXPECT_EQ(row.Total, 1000) << row.Path;
            expected += row.Total;
        }
    EXPECT_TRUE(count.Rows[0].Counted);
    EXPECT_EQ(count.RunningTotal, expected);
    EXPECT_EQ(CountTitleLines("All files", count).back(), "Cancelled");
    // The bars it has: each subfolder collected, and the loose files.
    std::size_t counted = 0;
    for (const TFolderRow &row : count.Rows)
        counted += row.Counted ? 1 : 0;
    const std::vector<TBarText> bars = MakeBarTexts(tree.Root(), count);
    ASSERT_EQ(bars.size(), counted + 1);
    // Stops one short of the end, because the last bar is the loose files' and holds 10, not 1000.
    for (std::size_t i = 0; i + 1 < bars.size(); ++i)
        EXPECT_EQ(bars[i].Value, 1000) << bars[i].StringData;
    EXPECT_EQ(bars.back().StringData, "*" + tree.Root());
}

TEST(AnalysisCount, RelativePath)
{
    // The root already ends in a slash, so none may be skipped after it. A path outside the folder
    // comes back whole.
    EXPECT_EQ(RelativePath("/", "/usr"), "usr");
    EXPECT_EQ(RelativePath("/a/b", "/a/b/c"), "c");
    EXPECT_EQ(RelativePath("/a/b/", "/a/b/c"), "c");
    EXPECT_EQ(RelativePath("/a/b", "/elsewhere"), "/elsewhere");
}

} // namespace
