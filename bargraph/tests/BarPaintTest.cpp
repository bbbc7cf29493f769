/*
 * Paints small graphs in an offscreen window, grabs the window as an image and checks single
 * pixels or counts the non-white ones. Each case sets up the strip and font, shows the window,
 * adds bars and calls Paint before reading bounds or lengths, because the layout is done by then.
 * The window is white, so whatever is not white was painted by the graph. Near compares one pixel
 * with a colour and InkIn counts painted pixels where the exact shape of the text is not known.
 */
#include "GraphFixture.h"
#include "TestColours.h"

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

::testing::AssertionResult Near(QRgb actual, QColor expected, int tolerance = 2)
{
    const QColor a(actual);
    // The tolerance holds for each channel by itself, and alpha is not compared. With the default
    // of 2, a red of 129 passes for 127 and 130 does not.
    if (std::abs(a.red() - expected.red()) <= tolerance &&
        std::abs(a.green() - expected.green()) <= tolerance &&
        std::abs(a.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got RGB(" << a.red() << ", " << a.green() << ", " << a.blue() << "), expected RGB("
           << expected.red() << ", " << expected.green() << ", " << expected.blue() << ")";
}

// Pixels of `image` inside `area` that are not white.
int InkIn(const QImage &image, const QRect &area)
{
    int ink = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence <=. The area
    // must lie within the image, as pixel() needs valid coordinates.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++ink;
    return ink;
}

// The colours at the two ends of the gradient strip, also looked for at the two ends of the
// painted bars.
const QColor kLeft(127, 178, 255);
const QColor kRight(249, 251, 255);

TEST(BarPaintTest, GradientStripRunsLinearlyBetweenItsEnds)
{
    const QImage strip = MakeBarGradientStrip();
    ASSERT_EQ(strip.size(), QSize(256, 1));
    EXPECT_EQ(QColor(strip.pixel(0, 0)), kLeft);
    EXPECT_EQ(QColor(strip.pixel(255, 0)), kRight);
    // Halfway: 127 + 122 * 128 / 255 = 188.2, 178 + 73 * 128 / 255 = 214.6.
    EXPECT_EQ(QColor(strip.pixel(128, 0)), QColor(188, 215, 255));
}

TEST(BarPaintTest, BarsShowTheStretchedStripInsideASilverOutline)
{
    GraphWindow w;
    w.UseStrip();
    w.Show();
    TBar *full = w.graph->AddBar("", 0, 100, "", "", nullptr);
    TBar *half = w.graph->AddBar("", 0, 50, "", "", nullptr);
    w.Paint();
    // The largest value takes the full 400 pixels and the others their share: 50 / 100 * 400 =
    // 200.
    ASSERT_EQ(full->PaintedLength(), 400);
    ASSERT_EQ(half->PaintedLength(), 200);

    const QImage image = w.Grab();
    const QPoint f = full->Bounds().topLeft();
    const int mid = full->Height() / 2;
    // Column 0 and column 399 are outline, so the strip shows in columns 1 to 398, and column 400
    // is the first one past the bar. Stretching may shift the strip's colours slightly, so they
    // get the tolerance; outline and background must match exactly.
    EXPECT_TRUE(Near(image.pixel(f.x() + 1, f.y() + mid), kLeft));
    EXPECT_TRUE(Near(image.pixel(f.x() + 398, f.y() + mid), kRight));
    EXPECT_TRUE(Near(image.pixel(f.x(), f.y() + mid), kSilver, 0));
    EXPECT_TRUE(Near(image.pixel(f.x() + 200, f.y()), kSilver, 0));
    EXPECT_TRUE(Near(image.pixel(f.x() + 399, f.y() + mid), kSilver, 0));
    EXPECT_TRUE(Near(image.pixel(f.x() + 200, f.y() + full->Height() - 1), kSilver, 0));
    EXPECT_TRUE(Near(image.pixel(f.x() + 400, f.y() + mid), kWhite, 0));

    // The shorter bar shows the whole strip too, squeezed into its length.
    const QPoint h = half->Bounds().topLeft();
    EXPECT_TRUE(Near(image.pixel(h.x() + 1, h.y() + mid), kLeft));
    EXPECT_TRUE(Near(image.pixel(h.x() + 198, h.y() + mid), kRight));
    EXPECT_TRUE(Near(image.pixel(h.x() + 199, h.y() + mid), kSilver, 0));
    EXPECT_TRUE(Near(image.pixel(h.x() + 200, h.y() + mid), kWhite, 0));
}

TEST(BarPaintTest, BarsWithoutAUsableStripPaintNothingLabelsIncluded)
{
    struct Case { const char *name; bool list; int index; };
    // The list holds one picture, so 0 is its only valid index and 1 is just past the end.
    const Case cases[] = {
        {"no image list", false, 0},
        {"index -1", true, -1},
        {"index past the last picture", true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GraphWindow w;
        if (c.list)
            w.graph->SetBarGradiantImageList(&w.strips);
        w.graph->SetBarGradImageListIndex(c.index);
        w.Show();
        TBar *bar = w.graph->AddBar("A label that would show", 5, 10, "", "", nullptr);
        w.Paint();
        // Without this, a bar with no area would pass the ink count below for the wrong reason.
        ASSERT_GT(bar->Width(), 0);
        EXPECT_EQ(InkIn(w.Grab(), bar->Bounds()), 0);
    }
}

TEST(BarPaintTest, AnEmptyPictureLeavesOutTheStripButNotOutlineAndLabel)
{
    GraphWindow w;
    TImageList emptyPicture;
    // A null image still takes up index 0, so the index is valid and only the picture has nothing
    // to draw.
    emptyPicture.Add(QImage());
    w.graph->SetBarGradiantImageList(&emptyPicture);
    w.graph->SetBarGradImageListIndex(0);
    w.Show();
    TBar *bar = w.graph->AddBar("Label", 300, 10, "", "", nullptr);
    w.Paint();
    const QImage image = w.Grab();
    const QRect g = bar->Bounds();
    EXPECT_TRUE(Near(image.pixel(g.x(), g.y() + 5), kSilver, 0));
    // As the only bar it is painted at full length, so this point lies inside the outline, where
    // the strip would have shown.
    EXPECT_TRUE(Near(image.pixel(g.x() + 100, g.y() + 5), kWhite, 0));
    EXPECT_GT(InkIn(image, QRect(g.x() + 300, g.y(), 100, g.height())), 20);
}

TEST(BarPaintTest, LabelsRunPastThePaintedPartAndTheTitleIsDrawn)
{
    GraphWindow w;
    w.UseStrip();
    w.graph->SetFont(GraphWindow::Arial(12));
    w.graph->WriteTitle({"Title"});
    w.Show();
    w.graph->AddBar("", 0, 100, "", "", nullptr);
    // Painted 10 / 100 * 400 = 40 pixels long with its label at 300, so ink from 300 on can only
    // be the label.
    TBar *small = w.graph->AddBar("Label", 300, 10, "", "", nullptr);
    w.Paint();
    const QImage image = w.Grab();
    const QRect g = small->Bounds();
    EXPECT_GT(InkIn(image, QRect(g.x() + 300, g.y(), 100, g.height())), 20);
    EXPECT_GT(InkIn(image, QRect(0, 0, 100, w.graph->TitleHeight() + 10)), 20);
}

TEST(BarPaintTest, OnlyTheFocusedBarShowsItsLabelBoldAndUnderlined)
{
    // Builds a fresh window for each picture, so that no focus or font carries over, and returns
    // just the 150 pixels where the label starts.
    auto labelInk = [](const QFont &font, bool focus) {
        GraphWindow w;
        w.UseStrip();
        w.graph->SetFont(font);
        w.Show();
        QApplication::setActiveWindow(w.window.get());
        // The bar of 100 keeps the second one down to 40 painted pixels, so neither strip nor
        // outline reaches the cut-out at 250.
        w.graph->AddBar("", 0, 100, "", "", nullptr);
        TBar *bar = w.graph->AddBar("Label text", 250, 10, "", "", nullptr);
        w.Paint();
        if (focus) {
            w.graph->FocusBar(1);
            EXPECT_EQ(w.graph->FocusedBar(), bar);
        }
        const QImage image = w.Grab();
        const QRect g = bar->Bounds();
        return image.copy(g.x() + 250, g.y(), 150, g.height());
    };

    QFont plain = GraphWindow::Arial(12);
    QFont styled = plain;
    styled.setBold(true);
    styled.setUnderline(true);

    const QImage unfocusedPlain = labelInk(plain, false);
    // Compared pixel for pixel: a bold, underlined graph font must give the very picture the plain
    // font gives.
    EXPECT_EQ(labelInk(styled, false), unfocusedPlain);  // styles taken away
    const QImage focused = labelInk(plain, true);
    // Bold strokes and an underline cover more pixels than the plain text, so more ink is enough
    // to show the change.
    EXPECT_GT(InkIn(focused, focused.rect()), InkIn(unfocusedPlain, unfocusedPlain.rect()));
}

} // namespace
