/*
 * Checks how byte counts become text, how the used share of a disk is worked out, and how the
 * reader that supplies the figures can be swapped for a while. Sizes count in powers of ten. Two
 * of the tests ask the running system about "/".
 */
#include "DiskSpace.h"

#include <gtest/gtest.h>

TEST(DiskSpace, SizesReadAsDisksAreSold)
{
    struct Case {
        std::uint64_t bytes;
        const char *text;
    };
    // A decimal shows below ten units and is dropped when it is zero: 1.5 kB, but 12 GB for 12.34
    // GB. Rounding may carry into the next unit, as 999.7 GB reads 1 TB.
    const Case cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1000, "1 kB"},
        {1500, "1.5 kB"},
        {412'300'000'000, "412 GB"},
        {12'340'000'000, "12 GB"},
        {1'000'204'886'016, "1 TB"},
        {1'500'000'000'000, "1.5 TB"},
        {999'700'000'000, "1 TB"},
        {9'960'000, "10 MB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DiskSizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(DiskSpace, FreeOfTotalAndTheShareUsedAsDfCountsIt)
{
    // Used is 1000 - 450 = 550 GB; with the 412 GB available that makes 962, so the 38 GB between
    // 450 and 412 count on neither side.
    const TDiskSpace space{1'000'000'000'000, 450'000'000'000, 412'000'000'000};
    EXPECT_EQ(DiskSpaceText(space).toStdString(), "412 GB free of 1 TB");
    // 550 GB used of the 962 GB that can hold anything.
    EXPECT_NEAR(UsedFraction(space), 550.0 / 962.0, 1e-9);
    // A total of zero must give 0, not a division of zero by zero.
    EXPECT_EQ(UsedFraction(TDiskSpace{}), 0.0);
    // Only the reserve left: full.
    EXPECT_EQ(UsedFraction(TDiskSpace{100, 5, 0}), 1.0);
}

TEST(DiskSpace, ReadsThisMachinesRootAndFailsOnNoFolder)
{
    const auto root = ReadDiskSpace("/");
    ASSERT_TRUE(root.has_value());
    EXPECT_GT(root->total, 0u);
    EXPECT_LE(root->available, root->total);
    EXPECT_FALSE(ReadDiskSpace("/no/such/folder/here").has_value());
}

TEST(DiskSpace, AScopedReaderStandsInAndIsPutBack)
{
    {
        ScopedDiskSpaceReader fake([](const std::string &) { return TDiskSpace{7, 7, 7}; });
        EXPECT_EQ(CurrentDiskSpaceReader()("/")->total, 7u);
    }
    EXPECT_NE(CurrentDiskSpaceReader()("/")->total, 7u);
}
