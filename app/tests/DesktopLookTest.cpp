// The window on the user's desktop: dark palettes, a larger font, long filter
// names, names cut to fit and names that hide characters.
#include "MainWindowFixture.h"

#include "Contrast.h"
#include "DesktopFont.h"
#include "GradientStrip.h"
#include "LocationField.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolButton>

#include <cmath>

namespace {

// Sets the application's palette or font for one test, and puts it back.
class ScopedDesktop {
public:
    // Keeps copies of the palette and font as they are now, so it must be made before the test
    // changes either.
    ScopedDesktop() : palette_(QApplication::palette()), font_(QApplication::font()) {}
    // Runs also when a failed ASSERT leaves the test early. Palette and font belong to the whole
    // application and would otherwise change the sizes and colours that later tests see.
    ~ScopedDesktop()
    {
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }

private:
    QPalette palette_;
    QFont font_;
};

// Roughly what qt6ct's "darker" scheme and Adwaita dark give.
QPalette DarkPalette()
{
    // setColor without a colour group sets the active, inactive and disabled groups alike, so a
    // window without the focus is dark too.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    dark.setColor(QPalette::Text, QColor(240, 240, 240));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    dark.setColor(QPalette::ToolTipBase, QColor(53, 53, 53));
    dark.setColor(QPalette::ToolTipText, QColor(240, 240, 240));
    return dark;
}

// Sets only the roles for window, base and button; the rest, such as Highlight, are left to the
// defaults.
QPalette LightPalette()
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Button, QColor(239, 239, 239));
    light.setColor(QPalette::ButtonText, Qt::black);
    return light;
}

class DesktopLookTest : public MainWindowTest {
protected:
    // A member of the fixture, so it outlives the window a test holds in a local variable: the
    // window is gone before the desktop is put back.
    ScopedDesktop desktop_;
};

// Each text the window draws against what it is drawn on, in a light and a
// dark palette.
TEST_F(DesktopLookTest, EveryTextReadsOnItsBackgroundInLightAndDarkPalettes)
{
    // A total that missed a folder: its label is marked in orange.
    TUnreadable unreadable;
    unreadable.Add("/elsewhere/locked", EACCES);
    for (const auto &[theme, palette] : {std::pair{"light", LightPalette()}, std::pair{"dark", DarkPalette()}}) {
        SCOPED_TRACE(theme);
        // Set before the window opens, so that the window is built under this palette.
        QApplication::setPalette(palette);
        auto w = Open();
        // Planted before the run, so that the run finds a total for big that already carries the
        // unreadable folder, and marks its bar. The key ends in a slash, as the cache's folder
        // keys do.
        w->Engine.FolderCache.emplace(root + "/big/", TDirspan("*", 3000, TMeasure::FileSize, unreadable));
        RunOn(*w, root);
        // Brings up the status panel and the location field, whose texts are among those measured
        // below.
        w->panStatus->show();
        w->panLocation->Open(root);
        QApplication::processEvents();

        const QColor base = palette.color(QPalette::Base);
        struct Text {
            std::string what;
            QColor text, background;
        };
        // Takes the colours through the widget's own foreground and background roles, so a widget
        // that switches to another role is still measured by what it draws with.
        auto roles = [](const char *what, const QWidget *widget, QPalette::ColorGroup group = QPalette::Active) {
            return Text{what, widget->palette().color(group, widget->foregroundRole()),
                        widget->palette().color(group, widget->backgroundRole())};
        };
        std::vector<Text> texts = {
            {"folder names in the tree", w->ShellTreeView1->palette().color(QPalette::Text),
             w->ShellTreeView1->palette().color(QPalette::Base)},
            {"the tree's selection without the focus",
             w->ShellTreeView1->palette().color(QPalette::Inactive, QPalette::HighlightedText),
             w->ShellTreeView1->palette().color(QPalette::Inactive, QPalette::Highlight)},
            {"the graph's title", w->BarGraph1->TitleColour(), w->BarGraph1->BackgroundColour()},
            roles("the folder being counted", w->lblCurrentFolder),
            roles("the running counts", w->lblRunCounts),
            roles("Cancel", w->sbtnCancel),
            roles("the filter button", w->tbtnFileFilter),
            roles("Back", w->tbtnBack),
            roles("the location field", w->panLocation->Edit()),
        };
        const QImage strip = MakeBarGradientStrip();
        // A label can lie partly on its bar and partly beyond it, so it has two colours: one is
        // checked against the graph's background, the other against each strip pixel it covers.
        for (const TBar *bar : w->BarGraph1->Bars()) {
            const TBar::TLabelColours colours = bar->LabelColours();
            const std::string label = bar->BarLabel().toStdString();
            texts.push_back({label, colours.OnBackground, w->BarGraph1->BackgroundColour()});
            // The strip under the label, as the bar stretches it.
            const int length = bar->PaintedLength();
            const int right = bar->XOffset() + QFontMetrics(bar->CanvasFont()).horizontalAdvance(bar->BarLabel());
            // Walks only the pixels under both label and bar: with a bar 40 long and a label from
            // 10 to 110, x runs from 10 to 39. The strip is stretched to the bar, so on a strip
            // 200 wide and a bar of 50, x = 10 reads strip pixel 40. A bar of length 0 skips the
            // loop, and with it the division by zero.
            for (int x = std::max(0, bar->XOffset()); x < std::min(length, right); ++x)
                texts.push_back({label + " at " + std::to_string(x), colours.OnStrip,
                                 QColor(strip.pixel(x * strip.width() / length, 0))});
        }
        for (const Text &t : texts)
            EXPECT_GE(Contrast::Ratio(t.text, t.background), Contrast::kReadable)
                << t.what << ": " << t.text.name().toStdString() << " on " << t.background.name().toStdString();

        // The graph and the tree lie on the palette's base, not on white.
        EXPECT_EQ(w->BarGraph1->BackgroundColour(), base);
        EXPECT_EQ(w->ShellTreeView1->palette().color(QPalette::Base), base);
        const QImage area = w->ScrollBox1->viewport()->grab().toImage();
        // Reads a pixel just inside the bottom right corner, where the bare background is expected
        // and no bar or label.
        EXPECT_EQ(QColor(area.pixel(area.width() - 2, area.height() - 2)), base);
        // The orange mark stays orange: red over blue.
        const QColor orange = BarNamed(*w, "big")->LabelColours().OnBackground;
        // The margin of 60 rules out greys and white, whose red and blue are about equal, even if
        // they would pass the contrast check.
        EXPECT_GT(orange.red(), orange.blue() + 60) << orange.name().toStdString();
    }
}

// Needs no window, only fonts. The scale is the point size over 9, or the pixel size over 12 for a
// font set in pixels, and never falls below 1: 14 points give 14/9, 18 pixels give 1.5, and 8
// points stay at 1.
TEST(DesktopFont, TheDesignGrowsWithALargerDesktopFontOnly)
{
    struct Case {
        double points;
        int pixels;
        double scale;
    };
    const Case cases[] = {{9, 0, 1.0}, {8, 0, 1.0}, {10, 0, 10 / 9.0}, {14, 0, 14 / 9.0}, {0, 12, 1.0}, {0, 18, 1.5}};
    for (const Case &c : cases) {
        QFont font("Sans Serif");
        if (c.points > 0)
            font.setPointSizeF(c.points);
        else
            font.setPixelSize(c.pixels);
        EXPECT_DOUBLE_EQ(DesktopFont::ScaleFor(font), c.scale) << c.points << " pt, " << c.pixels << " px";
    }
    // Results are rounded to whole pixels: 30 * 14/9 = 46.67 gives 47, and 11 * 14/9 = 17.11 gives
    // 17.
    EXPECT_EQ(DesktopFont::Scaled(30, 14 / 9.0), 47);
    EXPECT_EQ(DesktopFont::PixelFont("Arial", 11, 14 / 9.0).pixelSize(), 17);
}

// The caption as the button draws it: without the "&" of its access key.
int CaptionWidth(const QToolButton *button)
{
    QString caption = button->text();
    // Each "&" goes and the character after it stays, so a doubled one leaves a single "&": "A&&B"
    // is measured as "A&B".
    caption.replace(QRegularExpression("&(.)"), "\\1");
    return QFontMetrics(button->font()).horizontalAdvance(caption);
}

TEST_F(DesktopLookTest, AtTheDefaultFontTheDesignIsUnchanged)
{
    QFont desktop("Sans Serif");
    // 9 points is scale 1, so the numbers below are the design's own sizes; the next test expects
    // several of them enlarged.
    desktop.setPointSize(9);
    QApplication::setFont(desktop);
    auto w = Open();
    EXPECT_EQ(w->tbtnFileFilter->size(), QSize(67, 53));
    EXPECT_EQ(w->tbtnBack->size(), QSize(67, 53));
    EXPECT_EQ(w->tbtnExplore->size(), QSize(53, 53));
    EXPECT_EQ(w->tbtnRefresh->size(), QSize(53, 53));
    EXPECT_EQ(w->ToolBar1->width(), 292);
    EXPECT_EQ(w->Panel1->height(), 69);
    EXPECT_EQ(w->ShellTreeView1->font().pixelSize(), 11);
    EXPECT_EQ(w->BarGraph1->Font().pixelSize(), 12);
    EXPECT_EQ(w->BarGraph1->BarHeight(), 30);
    EXPECT_EQ(w->lblCurrentFolder->font().pixelSize(), 13);
    EXPECT_EQ(w->panStatus->height(), 46);
}

TEST_F(DesktopLookTest, ALargerDesktopFontGrowsTheTextAndTheButtonsFitTheirCaptions)
{
    QFont desktop("Sans Serif");
    desktop.setPointSize(14);
    QApplication::setFont(desktop);
    auto w = Open();
    // The sizes at 9 points times 14/9, rounded: 11 becomes 17, 12 becomes 19, 13 becomes 20, the
    // bar height 30 becomes 47 and the status panel's 46 becomes 72.
    EXPECT_EQ(w->ShellTreeView1->font().pixelSize(), 17);
    EXPECT_EQ(w->BarGraph1->Font().pixelSize(), 19);
    EXPECT_EQ(w->BarGraph1->BarHeight(), 47);
    EXPECT_EQ(w->lblCurrentFolder->font().pixelSize(), 20);
    EXPECT_EQ(w->sbtnCancel->font().pixelSize(), 17);
    EXPECT_EQ(w->panStatus->height(), 72);

    int buttons = 0;
    for (QToolButton *b : {w->tbtnFileFilter, w->tbtnBack, w->tbtnExplore, w->tbtnRefresh}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->font().pixelSize(), 17);
        // Only a button with a separate menu arrow needs room for it beside the caption.
        const int arrow = b->popupMode() == QToolButton::MenuButtonPopup ? 14 : 0;
        EXPECT_GE(b->width(), CaptionWidth(b) + arrow + 4);
        EXPECT_GE(b->height(), QFontMetrics(b->font()).height() + 32);
        // bottomRight() is the last pixel inside the button, so a button that ends exactly at the
        // panel's edge still passes.
        EXPECT_TRUE(w->Panel1->rect().contains(b->mapTo(w->Panel1, b->rect().bottomRight())));
        buttons += b->width();
    }
    EXPECT_GE(w->ToolBar1->width(), buttons + 18);
    EXPECT_GE(w->sbtnCancel->width(), QFontMetrics(w->sbtnCancel->font()).horizontalAdvance("Cancel"));
}

TEST_F(DesktopLookTest, TheFilterButtonShowsNamesUpTo24CharactersWhole)
{
    const std::string exactly24 = "Photos and videos of '24"; // 24 characters
    const std::string longer = "Disk images and virtual machines";
    // Guards the test's own data: a name of another length would no longer sit on the limit.
    ASSERT_EQ(exactly24.size(), 24u);
    // Written before the window opens, which reads its filters from this file. They follow the
    // built-in All Files, so the first line of the file is at position 1.
    WriteFile(tree.Path("config/DirspanFilters.txt"),
              "Web video=*.webm\r\n" + exactly24 + "=*.jpg\r\n" + longer + "=*.iso;*.qcow2\r\nA&B=*.ab\r\n");
    auto w = Open();
    struct Case {
        int position;
        QString caption;
        bool nameInHint;
    };
    // The long name is cut to 23 characters plus the ellipsis, 24 in all, and only then does the
    // hint carry the whole name. "A&B" becomes "A&&B" so that the button draws the "&" and does
    // not take it for an access key.
    const Case cases[] = {
        {1, "Web video", false},
        {2, QString::fromStdString(exactly24), false},
        {3, "Disk images and virtual\u2026", true},
        {4, "A&&B", false},
        {0, "All Files", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        // All rows use one window, so each choice must also clear the caption and hint of the one
        // before; the last row goes back to All Files after a cut name.
        FilterMenuItems(*w).at(c.position)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(w->tbtnFileFilter->text(), c.caption);
        EXPECT_GE(w->tbtnFileFilter->width(), CaptionWidth(w->tbtnFileFilter) + 14 + 4);
        EXPECT_EQ(w->tbtnFileFilter->toolTip().startsWith(QString::fromStdString(longer) + "\n"), c.nameInHint);
        EXPECT_TRUE(w->tbtnFileFilter->toolTip().endsWith("Edit the file filters; the arrow chooses one (Alt+Down)"));
    }
}

// "bidi", U+202E, "gpj.exe": shown as "bidiexe.jpg".
const std::string kReversed = "bidi\xE2\x80\xAEgpj.exe";

TEST_F(DesktopLookTest, HiddenCharactersShowAsMarksInTheHints)
{
    tree.File("data/" + kReversed + "/x", 50);
    auto w = Open();
    RunOn(*w, root);
    // Found by the end of the label, as the characters are stored and not as they are displayed.
    const TBar *bar = BarNamed(*w, "gpj.exe");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->ToolTip().startsWith("bidi[U+202E]gpj.exe\n")) << bar->ToolTip().toStdString();

    // SetPath makes the folder the tree's current item, and the hint is then asked for that item.
    w->ShellTreeView1->SetPath(tree.Path("data/" + kReversed));
    EXPECT_EQ(w->ShellTreeView1->NameHint(w->ShellTreeView1->currentIndex()), "bidi[U+202E]gpj.exe");
    w->ShellTreeView1->SetPath(tree.Path("data/small"));
    EXPECT_EQ(w->ShellTreeView1->NameHint(w->ShellTreeView1->currentIndex()), "") << "a plain name needs no hint";
}

TEST_F(DesktopLookTest, NamesCutToFitShowWholeInTheirHints)
{
    const std::string longName = "a folder whose name runs on much further than the pane is wide";
    tree.Folder("data/" + longName);
    auto w = Open();
    // A pane of 150 is too narrow for the name, so the tree has to cut it.
    w->Splitter1->setSizes({150, 480});
    QApplication::processEvents();
    w->ShellTreeView1->SetPath(tree.Path("data/" + longName));
    const QModelIndex cut = w->ShellTreeView1->currentIndex();
    EXPECT_TRUE(w->ShellTreeView1->NameCut(cut));
    EXPECT_EQ(w->ShellTreeView1->NameHint(cut).toStdString(), longName);
    EXPECT_LE(w->ShellTreeView1->visualRect(cut).right(), w->ShellTreeView1->viewport()->width())
        << "the name stays in the pane";

    // A bar label too long for the graph ends in "…" and shows whole in the hint.
    RunOn(*w, root);
    // The bar is looked up before the window shrinks and used after it, so a new layout must keep
    // the same bar objects and not make new ones.
    const TBar *bar = BarNamed(*w, longName);
    ASSERT_NE(bar, nullptr);
    w->resize(500, w->height());
    QApplication::processEvents();
    w->BarGraph1->LayoutBars();
    EXPECT_TRUE(bar->LabelCut());
    EXPECT_TRUE(bar->ToolTip().startsWith(bar->BarLabel() + "\n"));
}

} // namespace
