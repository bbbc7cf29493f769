/*
 * Checks the compiled-in pictures pixel by pixel: sizes, transparent corners, hues, the grey
 * versions and the logo's contrast on a dark panel. The paths come from the Artwork functions,
 * which also register the resources; the icon paths spelled out by hand are opened after
 * LogoPath() has been called. Loops over pictures name the current one with SCOPED_TRACE, so a
 * failure tells which it was. The expected values repeat what draw_artwork.cpp paints, such as the
 * navy 0x23, 0x41, 0x5e, so a changed colour or size there has to be changed here too.
 */
#include "Artwork.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// The loops below cover just what is listed here, so a new Artwork::Button has to be added by
// hand.
const Artwork::Button kButtons[] = {Artwork::Refresh, Artwork::Back, Artwork::Explore,
                                    Artwork::FileFilter};

// The average hue of the picture's opaque, coloured pixels; -1 if none.
int MainHue(const QImage &picture)
{
    // A plain mean suits hues far from red, where the circle wraps: 350 and 10 would average to
    // 180, not 0.
    long sum = 0, count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // Leaves out the half-transparent edge pixels and the near-white sheen. Greys go too,
            // and with them the hue of -1 that QColor gives for a colour without one.
            if (colour.alpha() > 200 && colour.hsvSaturation() > 80) {
                sum += colour.hsvHue();
                ++count;
            }
        }
    return count ? int(sum / count) : -1;
}

} // namespace

// Runs in a process of its own (each test does): the first picture asked
// for registers the resources, even from inside a static library.
TEST(Artwork, IsRegisteredByTheFirstPictureAskedFor)
{
    // Has to stay the first call into Artwork here, since the point is that asking for a picture
    // is enough.
    EXPECT_FALSE(Artwork::Logo().isNull());
    EXPECT_TRUE(QFile::exists(Artwork::LogoPath()));
    EXPECT_TRUE(QFile::exists(Artwork::ButtonPath(Artwork::Refresh)));
}

TEST(Artwork, PicturesHaveTheirSizesOnTransparentGround)
{
    struct Case {
        QString path;
        QSize size;
    };
    std::vector<Case> cases{{Artwork::LogoPath(), {258, 50}}};
    for (const auto button : kButtons) {
        cases.push_back({Artwork::ButtonPath(button), {32, 32}});
        cases.push_back({Artwork::DisabledButtonPath(button), {32, 32}});
    }
    for (const int size : {16, 32, 48, 64, 128, 256})
        cases.push_back({QStringLiteral(":/artwork/icon/dirspan-%1.png").arg(size), {size, size}});

    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QImage picture(c.path);
        // An ASSERT, since the pixel reads below need a loaded picture; it ends the whole test, so
        // later cases are not tried.
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_TRUE(picture.hasAlphaChannel());
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(c.size.width() - 1, c.size.height() - 1)), 0);
    }
}

TEST(Artwork, ButtonsHaveTheirColours)
{
    struct Case {
        Artwork::Button button;
        int minHue, maxHue;
    };
    // The ranges meet without overlapping: orange ends at 37 and yellow starts at 38. A picture
    // without coloured pixels gives -1 and fails its lower bound.
    const Case cases[] = {
        {Artwork::Refresh, 90, 150},   // green
        {Artwork::Back, 90, 150},      // green
        {Artwork::Explore, 38, 60},    // yellow
        {Artwork::FileFilter, 15, 37}, // orange
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Artwork::ButtonPath(c.button).toStdString());
        const int hue = MainHue(QImage(Artwork::ButtonPath(c.button)));
        EXPECT_GE(hue, c.minHue);
        EXPECT_LE(hue, c.maxHue);
    }
}

TEST(Artwork, DisabledButtonsAreTheSameShapesInGrey)
{
    for (const auto button : kButtons) {
        SCOPED_TRACE(Artwork::ButtonPath(button).toStdString());
        const QImage normal = QImage(Artwork::ButtonPath(button)).convertToFormat(QImage::Format_ARGB32);
        const QImage grey =
            QImage(Artwork::DisabledButtonPath(button)).convertToFormat(QImage::Format_ARGB32);
        // The loops run over the grey picture's size and read the normal one at the same places,
        // so unequal sizes must stop here.
        ASSERT_EQ(normal.size(), grey.size());
        int shapeDifferences = 0, colouredGreys = 0;
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) {
                const QRgb g = grey.pixel(x, y);
                shapeDifferences += qAlpha(g) != qAlpha(normal.pixel(x, y));
                // Fully transparent pixels are passed over, as their colour is never seen.
                colouredGreys += qAlpha(g) > 0 && (qRed(g) != qGreen(g) || qGreen(g) != qBlue(g));
            }
        EXPECT_EQ(shapeDifferences, 0);
        EXPECT_EQ(colouredGreys, 0);
    }
}

TEST(Artwork, ButtonIconsShowTheGreyPictureWhenDisabled)
{
    for (const auto button : kButtons) {
        SCOPED_TRACE(Artwork::ButtonPath(button).toStdString());
        const QIcon icon = Artwork::ButtonIcon(button);
        // Compared premultiplied, as pixmaps hold them.
        const auto pixels = [](const QImage &image) {
            // Premultiplying rounds away colour at low alpha, so the file's pixels take the same
            // conversion before they are compared.
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        EXPECT_EQ(pixels(icon.pixmap(32, QIcon::Normal).toImage()),
                  pixels(QImage(Artwork::ButtonPath(button))));
        EXPECT_EQ(pixels(icon.pixmap(32, QIcon::Disabled).toImage()),
                  pixels(QImage(Artwork::DisabledButtonPath(button))));
    }
}

TEST(Artwork, ApplicationIconAndLogoLoad)
{
    const QIcon icon = Artwork::ApplicationIcon();
    for (const int size : {16, 32, 48, 64, 128, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    EXPECT_EQ(Artwork::Logo().size(), QSize(258, 50));
}

// The logo's navy "Dir" sits on the panel of whatever desktop scheme: on a
// dark one navy alone would all but vanish, so every navy pixel has a pale
// rim near it that reads there.
TEST(Artwork, TheLogosNavyReadsOnADarkPanel)
{
    const QImage logo = Artwork::Logo().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor navy(0x23, 0x41, 0x5e);
    const QColor darkPanel(42, 42, 42);
    const auto isNavy = [&](const QColor &c) {
        // The limits are exclusive: red 35 accepts 12 to 58.
        return c.alpha() > 200 && std::abs(c.red() - navy.red()) < 24 && std::abs(c.green() - navy.green()) < 24 &&
               std::abs(c.blue() - navy.blue()) < 24;
    };
    // A pale pixel, laid on the dark panel, stands out from it.
    const auto readsOnDark = [&](const QColor &c) {
        // Blends the pixel over the panel first: the rim's red 244 at alpha 235 becomes about 228
        // over 42.
        const double a = c.alphaF();
        const QColor over(int(c.red() * a + darkPanel.red() * (1 - a)), int(c.green() * a + darkPanel.green() * (1 - a)),
                          int(c.blue() * a + darkPanel.blue() * (1 - a)));
        const auto lum = [](const QColor &k) {
            const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(k.redF()) + 0.7152 * lin(k.greenF()) + 0.0722 * lin(k.blueF());
        };
        // The contrast ratio of WCAG, with its 4.5 limit for text. The panel's luminance is about
        // 0.023, so the blended pixel needs about 0.28. The saturation limit keeps the logo's
        // green and orange from counting as rim.
        return (lum(over) + 0.05) / (lum(darkPanel) + 0.05) >= 4.5 && c.hsvSaturation() < 60;
    };
    int navyPixels = 0, unrimmed = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) {
            if (!isNavy(logo.pixelColor(x, y)))
                continue;
            ++navyPixels;
            bool rimmed = false;
            // Searches the 11 x 11 square around the pixel and stops at the first pale one. The
            // bounds check comes first, as the square can reach past the picture's edge.
            for (int dy = -5; dy <= 5 && !rimmed; ++dy)
                for (int dx = -5; dx <= 5 && !rimmed; ++dx)
                    rimmed = logo.rect().contains(x + dx, y + dy) && readsOnDark(logo.pixelColor(x + dx, y + dy));
            unrimmed += rimmed ? 0 : 1;
        }
    // Without this floor, a logo whose navy had changed would pass with nothing examined.
    EXPECT_GT(navyPixels, 300);
    EXPECT_EQ(unrimmed, 0);
}
