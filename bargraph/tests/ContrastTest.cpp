/*
 * Checks the contrast ratio between two colours and the adjustment of a text colour to the
 * backgrounds it must be read on. The first test pins Ratio to known figures. The second feeds
 * colours through Readable and judges the result with LeastRatio, so it relies on the ratios being
 * right. The last covers backgrounds that no single colour can satisfy.
 */
#include "Contrast.h"
#include "TestColours.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kStripLeft(127, 178, 255);
const QColor kStripRight(249, 251, 255);
const QColor kOrange(176, 64, 0);
const QColor kDarkBase(42, 42, 42);
const QColor kLightText(240, 240, 240);

TEST(Contrast, RatiosAsTheWebGuidelinesGiveThem)
{
    struct Case {
        QColor a, b;
        double ratio;
    };
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so black and white
    // give 1.05 / 0.05 = 21 in either order and equal colours give 1. The two greys lie on either
    // side of 4.5, the guidelines' minimum for normal text.
    const Case cases[] = {
        {kBlack, kWhite, 21.0},
        {kWhite, kBlack, 21.0},
        {kWhite, kWhite, 1.0},
        {QColor(0x76, 0x76, 0x76), kWhite, 4.54}, // the lightest grey that passes on white
        {QColor(0x77, 0x77, 0x77), kWhite, 4.48},
        {kOrange, kWhite, 5.87},
        {kBlack, kStripLeft, 9.71},
        {kLightText, kStripLeft, 1.90},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(Contrast::Ratio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " on "
                                                               << c.b.name().toStdString();
}

TEST(Contrast, ReadableKeepsWhatPassesAndMovesTheRestAsLittleAsItTakes)
{
    struct Case {
        const char *what;
        QColor wanted;
        std::vector<QColor> backgrounds;
        bool unchanged;
        bool keepsHue; // red stays above blue: the orange stays orange
    };
    const Case cases[] = {
        {"black on white", kBlack, {kWhite}, true, false},
        {"light text on a dark base", kLightText, {kDarkBase}, true, false},
        {"light text on the strip", kLightText, {kStripLeft, kStripRight}, false, false},
        {"light text on the end line", kLightText, {kSilver}, false, false},
        {"orange on white", kOrange, {kWhite}, true, true},
        {"orange on the strip", kOrange, {kStripLeft, QColor(188, 215, 255)}, false, true},
        {"orange on a dark base", kOrange, {kDarkBase}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QColor got = Contrast::Readable(c.wanted, c.backgrounds);
        // The worst background decides: a colour has to pass on each of them, not on average.
        EXPECT_GE(Contrast::LeastRatio(got, c.backgrounds), Contrast::kReadable);
        // Works both ways: a colour that already passes must come back exactly as it was, and one
        // that fails must not.
        EXPECT_EQ(got == c.wanted, c.unchanged) << got.name().toStdString();
        if (c.keepsHue) {
            EXPECT_GT(got.red(), got.blue()) << got.name().toStdString();
        }
    }
}

TEST(Contrast, WhereNothingPassesTheBetterOfBlackAndWhite)
{
    // Black, white and the grey between them: no colour reads on all three.
    const std::vector<QColor> all{kBlack, kWhite, QColor(0x76, 0x76, 0x76)};
    const QColor got = Contrast::Readable(QColor(200, 100, 0), all);
    // Black has a ratio of 1 on black, and white on white, so neither passes; the test accepts
    // either one.
    EXPECT_TRUE(got == kBlack || got == kWhite) << got.name().toStdString();
    // A mid grey passes on both black and white.
    EXPECT_GE(Contrast::LeastRatio(QColor(0x76, 0x76, 0x76), std::vector<QColor>{kBlack, kWhite}),
              Contrast::kReadable);
}

} // namespace
