#include "Artwork.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

const Artwork::Button kButtons[] = {Artwork::Refresh, Artwork::Back, Artwork::Explore,
                                    Artwork::FileFilter};

// The average hue of the picture's opaque, coloured pixels; -1 if none.
int MainHue(const QImage &picture)
{
    long sum = 0, count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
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
        ASSERT_EQ(normal.size(), grey.size());
        int shapeDifferences = 0, colouredGreys = 0;
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) {
                const QRgb g = grey.pixel(x, y);
                shapeDifferences += qAlpha(g) != qAlpha(normal.pixel(x, y));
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
