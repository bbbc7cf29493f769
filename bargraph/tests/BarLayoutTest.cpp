/*
 * Checks the layout arithmetic by itself, without a widget: Compute turns an Input into a Result,
 * and the small rounding helpers are tried one by one. Cases() pairs inputs with their expected
 * results, and one test runs through them under the case's name. Behind the numbers, the title
 * height is (lines + 1) times the font height, a bar takes its height plus spacing, and with
 * autoScale on the largest value fills the width between the margins.
 */
#include "BarLayout.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using BarLayout::Compute;
using BarLayout::Input;

struct LayoutCase {
    std::string name;
    Input in;
    double maxValue;
    double scale;
    int titleHeight;
    int layoutWidth;
    int height;
    std::vector<int> tops;
    std::vector<int> widths;
    std::vector<int> paintedLengths;
};

// Leaves autoScale, scale, needMaxValue and maxValue at Input's defaults; the cases that need
// others set them afterwards.
Input MakeInput(int width, int margin, int barHeight, int barSpacing, int titleLines,
                int fontHeight, std::vector<double> values)
{
    Input in;
    in.width = width;
    in.margin = margin;
    in.barHeight = barHeight;
    in.barSpacing = barSpacing;
    in.titleLines = titleLines;
    in.canvasFontHeight = fontHeight;
    in.values = std::move(values);
    return in;
}

std::vector<LayoutCase> Cases()
{
    std::vector<LayoutCase> cases;

    // Without bars the largest value counts as 1, so the scale is 300 - 20 = 280. The title takes
    // (1 + 1) * 11 = 22 and the height is 22 + 20 = 42.
    cases.push_back({"empty graph, one title line, font -11",
                     MakeInput(300, 10, 20, 5, 1, -11, {}),
                     1.0, 280, 22, 300, 42, {}, {}, {}});

    // 5 * 0.5 = 2.5 becomes 2 and 7 * 0.5 = 3.5 becomes 4.
    cases.push_back({"width 420, values 800/5/7: halves go to even",
                     MakeInput(420, 10, 20, 5, 0, -12, {800, 5, 7}),
                     800, 0.5, 12, 420, 12 + 20 + 3 * 25,
                     {22, 47, 72}, {400, 400, 400}, {400, 2, 4}});

    cases.push_back({"three title lines at -12: bar tops 58/98/138, 188 high",
                     MakeInput(300, 10, 30, 10, 3, -12, {4, 2, 1}),
                     4, 70, 48, 300, 188,
                     {58, 98, 138}, {280, 280, 280}, {280, 140, 70}});

    cases.push_back({"three title lines at -14 after a paint: 8 pixels lower",
                     MakeInput(300, 10, 30, 10, 3, -14, {1}),
                     1, 280, 56, 300, 40 + 20 + 56, {66}, {280}, {280}});

    cases.push_back({"four title lines and no bars",
                     MakeInput(500, 10, 30, 10, 4, -12, {}),
                     1.0, 480, 60, 500, 20 + 5 * 12, {}, {}, {}});

    cases.push_back({"every value 0: scaled as for 1.0, nothing painted",
                     MakeInput(300, 10, 20, 5, 0, -11, {0, 0}),
                     1.0, 280, 11, 300, 11 + 20 + 50, {21, 46}, {280, 280}, {0, 0}});

    // The width comes from the bars here: the longest is 10 * 2 = 20 and two margins make 40,
    // whatever in.width says.
    Input fixed = MakeInput(1000, 10, 20, 5, 0, -11, {10, 3});
    fixed.autoScale = false;
    fixed.scale = 2;
    cases.push_back({"AutoScale off, Scale 2: width ignored",
                     fixed, 10, 2, 11, 40, 11 + 20 + 50, {21, 46}, {20, 20}, {20, 6}});

    // With needMaxValue off, maxValue is taken as given instead of searched for, so 0.5 fills half
    // of the 400 pixels.
    Input known = MakeInput(420, 10, 20, 5, 0, -11, {0.5});
    known.needMaxValue = false;
    known.maxValue = 1.0;
    cases.push_back({"a smaller value added after a layout keeps MaxValue",
                     known, 1.0, 400, 11, 420, 11 + 20 + 25, {21}, {400}, {200}});

    Input nan = MakeInput(300, 10, 20, 5, 0, -11, {});
    nan.needMaxValue = false;
    nan.maxValue = std::numeric_limits<double>::quiet_NaN();
    cases.push_back({"MaxValue not a number: treated as 0",
                     nan, 1.0, 280, 11, 300, 31, {}, {}, {}});

    // 50 / 11 * 11 comes out a hair above 50 in doubles.
    cases.push_back({"ceiling asks one pixel more than the width",
                     MakeInput(70, 10, 20, 5, 0, -11, {11}),
                     11, 50.0 / 11, 11, 71, 56, {21}, {50}, {50}});
    return cases;
}

TEST(BarLayoutTest, ComputesTheLayoutTable)
{
    for (const LayoutCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        const BarLayout::Result r = Compute(c.in);
        EXPECT_DOUBLE_EQ(r.maxValue, c.maxValue);
        EXPECT_DOUBLE_EQ(r.scale, c.scale);
        EXPECT_EQ(r.titleHeight, c.titleHeight);
        // The layout width rounds up but a bar's width goes to the nearest pixel: in the last case
        // 50 / 11 * 11 gives 51 + 20 = 71 here, with a bar of 50.
        EXPECT_EQ(r.layoutWidth, c.layoutWidth);
        EXPECT_EQ(r.height, c.height);
        // Must stop the test on a mismatch, as the loop indexes the expected lists with the same
        // i.
        ASSERT_EQ(r.bars.size(), c.tops.size());
        for (std::size_t i = 0; i < r.bars.size(); ++i) {
            SCOPED_TRACE("bar " + std::to_string(i));
            EXPECT_EQ(r.bars[i].left, c.in.margin + 1);
            EXPECT_EQ(r.bars[i].top, c.tops[i]);
            EXPECT_EQ(r.bars[i].width, c.widths[i]);
            EXPECT_EQ(r.bars[i].height, c.in.barHeight);
            EXPECT_EQ(r.bars[i].paintedLength, c.paintedLengths[i]);
        }
    }
}

TEST(BarLayoutTest, SmallHelpersFollowTheirRoundingRules)
{
    // Halves go to the even neighbour in rounding, NaN gives 0, and a value too large for int
    // gives the largest int.
    struct { double in; int round; int ceil; } numbers[] = {
        {2.5, 2, 3}, {3.5, 4, 4}, {-2.5, -2, -2}, {0.49, 0, 1}, {-0.5, 0, 0},
        {std::nan(""), 0, 0}, {1e300, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
    };
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.in);
        EXPECT_EQ(BarLayout::RoundPixels(n.in), n.round);
        EXPECT_EQ(BarLayout::CeilPixels(n.in), n.ceil);
    }

    // (30 - 15 - 2) / 2 + 1 = 7, with integer division.
    EXPECT_EQ(BarLayout::LabelTop(30, 15), 7);
    EXPECT_EQ(BarLayout::LabelTop(10, 15), -2);  // -7 / 2 truncates to -3

    EXPECT_EQ(BarLayout::TitleTop(7), 3);
    EXPECT_EQ(BarLayout::TitleTop(10), 5);

    EXPECT_EQ(BarLayout::EnlargedTitleFontHeight(-11), -13);
    EXPECT_EQ(BarLayout::EnlargedTitleFontHeight(-12), -14);
    EXPECT_EQ(BarLayout::EnlargedTitleFontHeight(-13), -16);

    EXPECT_EQ(BarLayout::TitleHeight(3, -12), 48);
    EXPECT_EQ(BarLayout::TitleHeight(3, 12), 48);

    EXPECT_FALSE(BarLayout::NeedsRelayout(427, 427));
    EXPECT_FALSE(BarLayout::NeedsRelayout(427, 426));
    EXPECT_FALSE(BarLayout::NeedsRelayout(427, 428));
    EXPECT_TRUE(BarLayout::NeedsRelayout(427, 425));
    EXPECT_TRUE(BarLayout::NeedsRelayout(427, 429));
}

TEST(BarLayoutTest, MaxValueTakesOnlyStrictlyGreaterValues)
{
    // The search starts from the first value and not from 0, so a list of negative values gives a
    // negative maximum. Ordered comparisons with NaN are false, which decides the two NaN cases.
    EXPECT_EQ(BarLayout::MaxValueOf({}), 0);
    EXPECT_EQ(BarLayout::MaxValueOf({-3, -7}), -3);
    EXPECT_EQ(BarLayout::MaxValueOf({2, 9, 4}), 9);
    // A leading NaN is never beaten; a later one is never taken.
    EXPECT_TRUE(std::isnan(BarLayout::MaxValueOf({std::nan(""), 5})));
    EXPECT_EQ(BarLayout::MaxValueOf({5, std::nan(""), 6}), 6);
}

TEST(BarLayoutTest, NarrowerThanTwoMarginsGivesDefinedNegativeSizes)
{
    const BarLayout::Result r = Compute(MakeInput(12, 10, 20, 5, 0, -11, {4, 2}));
    // 12 - 20 leaves -8 pixels, so the scale is -2, the lengths are -8 and -4, and adding the
    // margins gives back 12.
    EXPECT_DOUBLE_EQ(r.scale, -8.0 / 4);
    EXPECT_EQ(r.bars[0].width, -8);
    EXPECT_EQ(r.bars[1].paintedLength, -4);
    EXPECT_EQ(r.layoutWidth, 12);
}

} // namespace
