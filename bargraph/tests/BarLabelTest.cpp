// Bar labels on light and dark desktops: readable on whatever lies under each
// glyph, never crossed by the end line, cut with "…" when they do not fit.
#include "Contrast.h"
#include "GraphFixture.h"
#include "TestColours.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Theme {
    const char *name;
    QColor window, text;
};

const Theme kThemes[] = {
    {"light", QColor(255, 255, 255), QColor(0, 0, 0)},
    {"dark", QColor(42, 42, 42), QColor(240, 240, 240)},
};

// The graph's window in the theme's colours.
void UseTheme(GraphWindow &w, const Theme &theme)
{
    QPalette colours = w.window->palette();
    colours.setColor(QPalette::Window, theme.window);
    colours.setColor(QPalette::WindowText, theme.text);
    colours.setColor(QPalette::Base, theme.window);
    colours.setColor(QPalette::Text, theme.text);
    w.window->setPalette(colours);
}

// A bar of 20 pixels of strip, 30 high, under a full one, in the theme's
// colours; not painted yet.
TBar *ShortBarInTheme(GraphWindow &w, const Theme &theme, const QString &label)
{
    UseTheme(w, theme);
    w.UseStrip();
    w.graph->SetFont(GraphWindow::Arial(12));
    w.graph->SetBarHeight(30);
    w.Show();
    w.graph->AddBar("", 0, 100, "", "", nullptr);
    return w.graph->AddBar(label, 5, 5, "", "", nullptr);
}

// The strip's colours under columns [left, right) of a bar painted `length` long.
std::vector<QColor> StripUnder(const QImage &strip, int length, int left, int right)
{
    std::vector<QColor> colours;
    for (int x = std::max(0, left); x < std::min(right, length); ++x)
        colours.emplace_back(strip.pixel(x * strip.width() / length, 0));
    return colours;
}

TEST(BarLabel, ColoursReachTheContrastOnTheStripAndPastIt)
{
    struct Case {
        const char *what;
        double value;  // of 100, in a graph 400 pixels wide
        QColor colour; // invalid: the theme's text colour
    };
    const Case cases[] = {
        {"a long bar", 100, QColor()},
        {"a short bar", 8, QColor()},
        {"an empty bar", 0, QColor()},
        {"a long bar marked orange", 100, QColor(176, 64, 0)},
        {"a short bar marked orange", 8, QColor(176, 64, 0)},
    };
    for (const Theme &theme : kThemes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(theme.name) + ": " + c.what);
            GraphWindow w;
            UseTheme(w, theme);
            w.UseStrip();
            w.graph->SetFont(GraphWindow::Arial(12));
            w.Show();
            w.graph->AddBar("", 0, 100, "", "", nullptr);
            TBar *bar = w.graph->AddBar("1.46 Gb  \u2192  Documents", 5, c.value, "", "", nullptr);
            if (c.colour.isValid())
                bar->SetFontColour(c.colour);
            w.Paint();

            EXPECT_EQ(w.graph->BackgroundColour(), theme.window);
            EXPECT_GE(Contrast::Ratio(w.graph->TitleColour(), theme.window), Contrast::kReadable);
            const TBar::TLabelColours colours = bar->LabelColours();
            EXPECT_GE(Contrast::Ratio(colours.OnBackground, theme.window), Contrast::kReadable);
            const QFontMetrics metrics(bar->CanvasFont());
            QImage strip;
            ASSERT_TRUE(w.strips.GetBitmap(0, strip));
            const std::vector<QColor> under =
                StripUnder(strip, bar->PaintedLength(), 5, 5 + metrics.horizontalAdvance(bar->BarLabel()));
            if (!under.empty()) {
                EXPECT_GE(Contrast::LeastRatio(colours.OnStrip, under), Contrast::kReadable);
            }
        }
    }
}

// A label over a short bar: the end line stops where the glyphs are, and the
// glyphs past the strip are drawn in the readable colour.
TEST(BarLabel, TheEndLineNeverCrossesTheLabel)
{
    for (const Theme &theme : kThemes) {
        SCOPED_TRACE(theme.name);
        GraphWindow w;
        TBar *bar = ShortBarInTheme(w, theme, "Documents");
        w.Paint();
        ASSERT_EQ(bar->PaintedLength(), 20);

        const QImage image = GrabBar(bar);
        const QFontMetrics metrics(bar->CanvasFont());
        const int top = (bar->Height() - metrics.height() - 2) / 2 + 1;
        const int end = bar->PaintedLength() - 1;
        for (int y = top; y < top + metrics.height(); ++y)
            EXPECT_NE(QColor(image.pixel(end, y)), kSilver) << "the end line at row " << y;
        // Above the label the end line is there.
        EXPECT_EQ(QColor(image.pixel(end, 2)), kSilver);

        // The darkest (or lightest) ink past the strip reads on the background.
        double best = 1;
        for (int y = top; y < top + metrics.height(); ++y)
            for (int x = bar->PaintedLength(); x < 5 + metrics.horizontalAdvance("Documents"); ++x)
                best = std::max(best, Contrast::Ratio(QColor(image.pixel(x, y)), theme.window));
        EXPECT_GE(best, Contrast::kReadable);
    }
}

TEST(BarLabel, ALabelThatDoesNotFitEndsInAnEllipsisAndShowsWholeInTheHint)
{
    GraphWindow w(200);
    w.UseStrip();
    w.graph->SetFont(GraphWindow::Arial(12));
    w.Show();
    const QString label = "12.00 Mb  \u2192  A folder whose name is far too long for the bar";
    TBar *cut = w.graph->AddBar(label, 5, 10, "", "12,582,912 bytes", nullptr);
    TBar *whole = w.graph->AddBar("1 Kb  \u2192  short", 5, 1, "", "1,024 bytes", nullptr);
    w.Paint();

    const QFontMetrics metrics(cut->CanvasFont());
    EXPECT_TRUE(cut->LabelCut());
    EXPECT_TRUE(cut->ShownLabel(metrics).endsWith(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(cut->ShownLabel(metrics)), cut->Width() - 5);
    EXPECT_EQ(cut->ToolTip(), label + "\n12,582,912 bytes");

    EXPECT_FALSE(whole->LabelCut());
    EXPECT_EQ(whole->ShownLabel(metrics), "1 Kb  \u2192  short");
    EXPECT_EQ(whole->ToolTip(), "1,024 bytes");
}

TEST(BarLabel, ATitleLineTooWideIsCutInTheMiddleAndShownWholeInTheHint)
{
    GraphWindow w(200);
    w.graph->SetFont(GraphWindow::Arial(12));
    w.Show();
    const QStringList title{"/home/someone/a/rather/deep/folder/of/photos/from/last/summer", "Total Size: 1.00 Kb"};
    w.graph->WriteTitle(title);
    w.Paint();
    EXPECT_EQ(w.graph->toolTip(), title.join('\n'));

    w.graph->WriteTitle({"/home", "Total Size: 1.00 Kb"});
    w.Paint();
    EXPECT_EQ(w.graph->toolTip(), "");
}

} // namespace

// The change after a label keeps its growth or shrink colour only as far as
// it reads: the green and orange made for a white window are too dark for a
// dark one. Past the strip the painted suffix reaches the contrast.
TEST(BarLabel, TheSuffixReadsOnLightAndDarkWindows)
{
    const QColor kinds[] = {QColor(0xD9, 0x6B, 0x00), QColor(0x1E, 0x8C, 0x3A)};
    for (const Theme &theme : kThemes) {
        for (const QColor &kind : kinds) {
            SCOPED_TRACE(std::string(theme.name) + " " + kind.name().toStdString());
            GraphWindow w;
            TBar *bar = ShortBarInTheme(w, theme, "Docs");
            const QString suffix = "  +1.21 Gb";
            bar->SetLabelSuffix(suffix, kind);
            w.Paint();

            const TBar::TLabelColours colours = bar->LabelColours();
            EXPECT_GE(Contrast::Ratio(colours.SuffixOnBackground, theme.window), Contrast::kReadable);
            // The hue stays: growth is still told from shrink.
            EXPECT_NEAR(colours.SuffixOnBackground.hslHue(), kind.hslHue(), 10);

            const QImage image = GrabBar(bar);
            const QFontMetrics metrics(bar->CanvasFont());
            const int left = std::max(bar->PaintedLength(), 5 + metrics.horizontalAdvance("Docs"));
            double best = 1;
            for (int y = 0; y < bar->Height(); ++y)
                for (int x = left; x < 5 + metrics.horizontalAdvance("Docs" + suffix); ++x)
                    best = std::max(best, Contrast::Ratio(QColor(image.pixel(x, y)), theme.window));
            EXPECT_GE(best, Contrast::kReadable);
        }
    }
}
