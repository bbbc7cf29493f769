/*
 * Checks that a TDirspan keeps one total for each filter string through adding, replacing and
 * removing.
 */
#include "Dirspan.h"
#include "RoutineTrail.h"

#include <gtest/gtest.h>

namespace {

TEST(TDirspan, HoldsOneTotalPerFilterString)
{
    TDirspan record("*", 5);
    EXPECT_TRUE(record.FilterHasSizeInfo("*"));
    EXPECT_EQ(Trail::Get(), "FilterHasSizeInfo");
    // A filter that is not held reads as 0, so only FilterHasSizeInfo can tell it from a held
    // total of 0.
    EXPECT_EQ(record.GetFilterSize("*.txt"), 0);
    EXPECT_EQ(Trail::Get(), "GetFilterSize");

    record.SetFilterSize("*.txt", 7);
    record.SetFilterSize("*", 9); // replaces, keeps its place
    EXPECT_EQ(Trail::Get(), "SetFilterSize");
    ASSERT_EQ(record.FilterSizes.size(), 2u);
    EXPECT_EQ(record.FilterSizes[0].Filter, "*");
    EXPECT_EQ(record.FilterSizes[0].Value, 9);
    EXPECT_EQ(record.GetFilterSize("*.txt"), 7);

    record.RemoveSizeInfo("*");
    // Removing an unknown filter changes nothing: the *.txt total is still there below.
    record.RemoveSizeInfo("never held");
    EXPECT_EQ(Trail::Get(), "RemoveSizeInfo");
    EXPECT_FALSE(record.FilterHasSizeInfo("*"));
    EXPECT_EQ(record.FilterSizes.size(), 1u);
}

} // namespace
