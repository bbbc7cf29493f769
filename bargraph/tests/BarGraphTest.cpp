/*
 * Checks how TBarGraph stores bars, lays them out and follows its window's size. Adding or
 * clearing bars marks a layout as needed, and the next paint or a direct LayoutBars() call carries
 * it out; the margin, bar height and value setters and sorting mark nothing, so their effect waits
 * for a later layout. The expected positions are built from margin, title height, and bar height
 * plus spacing. Tests about painting use a GraphWindow, while the scroll area tests pump the event
 * queue until sizes settle.
 */
#include "GraphFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Lets queued work finish: a scroll area shows or hides its scroll bars in
// a queued call after their range changed.
void Settle()
{
    // Handling one round of events can post more, such as a resize that changes a scroll range
    // again, so one pass may not reach the final layout.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void FlushDeferredDeletes()
{
    // processEvents() alone does not carry out deleteLater() requests made outside a running event
    // loop, so they are sent by type here; a null receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(BarGraphTest, StartsWithItsDefaultsAndNothingLaidOut)
{
    TBarGraph graph;
    EXPECT_EQ(graph.Align(), TAlign::alNone);
    EXPECT_TRUE(graph.Title().isEmpty());
    EXPECT_EQ(graph.Margin(), 10);
    EXPECT_EQ(graph.BarHeight(), 20);
    EXPECT_EQ(graph.BarSpacing(), 5);
    EXPECT_TRUE(graph.AutoScale());
    EXPECT_EQ(graph.Scale(), 0);
    EXPECT_EQ(graph.BarGradiantImageList(), nullptr);
    EXPECT_EQ(graph.BarGradImageListIndex(), -1);
    EXPECT_EQ(graph.Bars().Count(), 0);
    EXPECT_EQ(graph.MaxValue(), 0);
    EXPECT_TRUE(graph.NeedLayout());
    EXPECT_EQ(graph.LayoutWidth(), 0);
}

TEST(BarGraphTest, AddBarStoresTheBarAndWaitsForTheNextPaint)
{
    GraphWindow w;
    w.graph->SetFont(GraphWindow::Arial(12));
    w.graph->SetFontColour(QColor(10, 20, 30));
    w.Show();
    w.Paint();
    ASSERT_FALSE(w.graph->NeedLayout());

    int owner = 0;
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so a round trip through QString would
    // lose them. The owner is only compared by address.
    TBar *bar = w.graph->AddBar("label", -4, 250.5, std::string("/tmp/\xff\xfe"), "tip", &owner);
    ASSERT_EQ(w.graph->Bars().Count(), 1);
    EXPECT_EQ(w.graph->Bars().Items(0), bar);
    EXPECT_EQ(bar->Graph(), w.graph);
    EXPECT_TRUE(w.graph->findChildren<QWidget *>().isEmpty()) << "a bar is a widget";
    EXPECT_EQ(bar->BarLabel(), "label");
    EXPECT_EQ(bar->XOffset(), -4);
    EXPECT_EQ(bar->Value(), 250.5);
    EXPECT_EQ(bar->StringData(), std::string("/tmp/\xff\xfe"));  // bytes kept as given
    EXPECT_EQ(bar->Obj(), &owner);
    EXPECT_EQ(bar->Colour(), QColor(166, 202, 240));
    EXPECT_EQ(bar->ToolTip(), "tip");
    EXPECT_TRUE(bar->ShowHint());
    EXPECT_EQ(bar->CanvasFont().pixelSize(), 12);
    EXPECT_EQ(bar->FontColour(), QColor(10, 20, 30));
    EXPECT_TRUE(bar->Bounds().isEmpty());
    EXPECT_EQ(w.graph->MaxValue(), 250.5);
    EXPECT_TRUE(w.graph->NeedLayout());

    w.Paint();
    EXPECT_FALSE(w.graph->NeedLayout());
    // Left is the margin plus one, 10 + 1, and top is the title height plus the margin. As the
    // only bar it holds the largest value and fills the whole 420 - 2 * 10 = 400 pixels.
    EXPECT_EQ(bar->Bounds(), QRect(11, w.graph->TitleHeight() + 10, 400, 20));
    EXPECT_EQ(w.graph->BarRect(bar), bar->Bounds());
    EXPECT_EQ(bar->PaintedLength(), 400);
}

TEST(BarGraphTest, PropertyWritesAndSortingShowOnlyAtTheNextLayout)
{
    GraphWindow w;
    w.Show();
    TBar *big = w.graph->AddBar("big", 0, 800, "big", "", nullptr);
    TBar *small = w.graph->AddBar("small", 0, 5, "small", "", nullptr);
    w.Paint();
    const QRect bigBefore = big->Bounds();
    const QRect graphBefore = w.graph->geometry();
    ASSERT_LT(big->Bounds().y(), small->Bounds().y());

    w.graph->SetMargin(30);
    w.graph->SetBarHeight(50);
    w.graph->Title() << "a title line";
    // Lowering the bar that set the maximum does not lower MaxValue, which stays 800 through the
    // next layout as well.
    big->SetValue(1);
    w.graph->Bars().Sort([](const TBar *a, const TBar *b) {
        return a->Value() < b->Value() ? -1 : a->Value() > b->Value() ? 1 : 0;
    });
    // NeedLayout is still false, so this paint keeps the old positions although the margin, bar
    // height, title and order have changed.
    w.Paint();
    EXPECT_FALSE(w.graph->NeedLayout());
    EXPECT_EQ(big->Bounds(), bigBefore);
    EXPECT_EQ(w.graph->geometry(), graphBefore);
    EXPECT_EQ(w.graph->MaxValue(), 800);

    // The next AddBar lays everything out with the new settings and order.
    TBar *third = w.graph->AddBar("third", 0, 400, "third", "", nullptr);
    w.Paint();
    EXPECT_EQ(w.graph->Bars().Items(0), big);  // sorted ascending by value: 1 < 5
    EXPECT_LT(big->Bounds().y(), small->Bounds().y());
    EXPECT_LT(small->Bounds().y(), third->Bounds().y());
    EXPECT_EQ(big->Height(), 50);
    EXPECT_EQ(big->Bounds().x(), 31);
    EXPECT_EQ(third->PaintedLength(), 180);  // MaxValue still 800: (420 - 60) / 800 * 400
}

TEST(BarGraphTest, TitleHeightReadsTheCanvasFontAsItStands)
{
    GraphWindow w;
    w.graph->SetFont(GraphWindow::Arial(12));
    w.graph->SetMargin(10);
    w.graph->SetBarHeight(30);
    w.graph->SetBarSpacing(10);
    w.graph->WriteTitle({"/home", "Filter: All", "Total Size: 1.00 Kb"});
    w.Show();

    // What the analysis run does: the canvas font set to Font, labels measured.
    w.graph->SetCanvasFont(w.graph->Font());
    TBar *bar = w.graph->AddBar("x", 0, 1, "x", "", nullptr);
    w.graph->LayoutBars();
    // One line more than the title has, times the font height: (3 + 1) * 12 = 48. The bar then
    // starts a margin lower, at 58.
    EXPECT_EQ(w.graph->TitleHeight(), 48);
    EXPECT_EQ(bar->Bounds().y(), 58);
    EXPECT_EQ(w.graph->height(), 40 + 20 + 48);

    // A paint leaves the canvas font enlarged and bold; a later layout reads that.
    w.Paint();
    EXPECT_EQ(w.graph->CanvasFont().pixelSize(), 14);
    EXPECT_TRUE(w.graph->CanvasFont().bold());
    w.graph->LayoutBars();
    // The same four lines at 14 pixels: 4 * 14 = 56, which also moves the bar from 58 to 66.
    // Calling LayoutBars after a paint thus gives another result than before it.
    EXPECT_EQ(w.graph->TitleHeight(), 56);
    EXPECT_EQ(bar->Bounds().y(), 66);
}

TEST(BarGraphTest, CanvasMeasuresTextInTheCanvasFont)
{
    TBarGraph graph;
    graph.SetCanvasFont(GraphWindow::Arial(12));
    const int narrow = graph.CanvasTextWidth("1.00 Kb   \u00bb   ");
    graph.SetCanvasFont(GraphWindow::Arial(24));
    const int wide = graph.CanvasTextWidth("1.00 Kb   \u00bb   ");
    EXPECT_GT(narrow, 20);
    EXPECT_NEAR(wide, 2 * narrow, 3);
    EXPECT_EQ(graph.CanvasTextHeight("x"), graph.CanvasFontMetrics().height());
}

TEST(BarGraphTest, OnlyAWidthChangeOfMoreThanOnePixelLaysOutAgain)
{
    GraphWindow w(600);
    w.graph->resize(427, 42);
    w.Show();
    w.Paint();
    ASSERT_EQ(w.graph->LayoutWidth(), 427);
    ASSERT_EQ(w.graph->Scale(), 407);

    // One pixel away from the 427 of the last layout, so nothing is recomputed and the stored
    // width stays 427.
    w.graph->resize(426, 42);
    EXPECT_EQ(w.graph->Scale(), 407);
    EXPECT_EQ(w.graph->LayoutWidth(), 427);

    // The comparison is with the width of the last layout, not with the last resize: 427 - 425 =
    // 2, so two steps of one pixel add up to a new layout. It runs within the resize, as no paint
    // comes before the checks. With no bars the largest value counts as 1, and the scale is 425 -
    // 20 = 405.
    w.graph->resize(425, 42);
    EXPECT_EQ(w.graph->Scale(), 405);
    EXPECT_EQ(w.graph->LayoutWidth(), 425);
}

TEST(BarGraphTest, ClearBarsEmptiesTheListAndFreesTheBarsAtOnce)
{
    GraphWindow w;
    w.graph->WriteTitle({"kept"});
    w.Show();
    TBar *first = w.graph->AddBar("a", 0, 3, "a", "", nullptr);
    w.graph->AddBar("b", 0, 9, "b", "", nullptr);
    w.Paint();
    // Taken while the bar still exists; after ClearBars only this point may be used, as first then
    // points to freed memory.
    const QPoint onFirst = OnBar(first);
    ASSERT_EQ(w.graph->BarAt(onFirst), first);
    ASSERT_EQ(w.graph->RecordCount(), 2u);

    w.graph->ClearBars();
    EXPECT_EQ(w.graph->Bars().Count(), 0);
    EXPECT_EQ(w.graph->MaxValue(), 0);
    EXPECT_TRUE(w.graph->NeedLayout());
    EXPECT_EQ(w.graph->Title(), QStringList{"kept"});
    EXPECT_EQ(w.graph->RecordCount(), 0u);
    EXPECT_EQ(w.graph->BarAt(onFirst), nullptr);
    EXPECT_EQ(w.graph->CurrentBar(), nullptr);

    // After a layout has made MaxValue 1.0, a smaller bar leaves it there.
    w.Paint();
    EXPECT_EQ(w.graph->MaxValue(), 1.0);
    w.graph->AddBar("half", 0, 0.5, "half", "", nullptr);
    EXPECT_EQ(w.graph->MaxValue(), 1.0);
}

TEST(BarGraphTest, BarSeriesIndexesSortsAndDoesNotOwn)
{
    TBarGraph graph;
    TBar *a = graph.AddBar("a", 0, 2, "a", "", nullptr);
    TBar *b = graph.AddBar("b", 0, 7, "b", "", nullptr);
    TBar *c = graph.AddBar("c", 0, 4, "c", "", nullptr);
    EXPECT_EQ(graph.GetMaxValue(graph.Bars()), 7);

    graph.Bars().Sort([](const TBar *x, const TBar *y) {
        return x->Value() > y->Value() ? -1 : x->Value() < y->Value() ? 1 : 0;
    });
    EXPECT_EQ(graph.Bars().Items(0), b);
    EXPECT_EQ(graph.Bars().Items(1), c);
    EXPECT_EQ(graph.Bars().Items(2), a);

    try {
        graph.Bars().Items(3);
        ADD_FAILURE() << "no error for index 3";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
    EXPECT_THROW(graph.Bars().Items(-1), std::out_of_range);

    // Empties only the list of pointers. Any delete it had queued would run in the flush, so the
    // reads of the bar after it show that the graph still keeps all three.
    graph.Bars().Clear();
    FlushDeferredDeletes();
    EXPECT_EQ(graph.RecordCount(), 3u);
    EXPECT_EQ(a->Graph(), &graph);
    EXPECT_EQ(a->StringData(), "a");
}

TEST(BarGraphTest, AlignedTopFollowsTheScrollAreaViewport)
{
    // Enough bars to scroll: the vertical scroll bar takes width from the
    // viewport, and the graph lays out again for the narrower width; whether
    // the bars came before the window showed (the first layout then runs
    // while the graph is still hidden) or after.
    for (const bool barsFirst : {true, false}) {
        SCOPED_TRACE(barsFirst ? "bars added before showing" : "bars added after showing");
        QScrollArea box;
        // Without a frame the viewport is the full 400 pixels wide until a scroll bar appears, so
        // a width below 400 further down shows that the scroll bar took its share.
        box.setFrameShape(QFrame::NoFrame);
        box.resize(400, 300);
        auto *graph = new TBarGraph;
        graph->SetBarHeight(30);
        graph->SetBarSpacing(10);
        // Aligning before or after the scroll area adopts the graph.
        if (barsFirst)
            graph->SetAlign(TAlign::alTop);
        box.setWidget(graph);
        if (!barsFirst)
            graph->SetAlign(TAlign::alTop);
        auto addBars = [graph] {
            for (int i = 0; i < 20; ++i)
                graph->AddBar(QString::number(i), 0, 10 + i, "", "", nullptr);
        };
        if (barsFirst)
            addBars();
        box.show();
        Settle();
        EXPECT_EQ(graph->width(), box.viewport()->width());
        EXPECT_EQ(graph->x(), 0);
        if (!barsFirst) {
            addBars();
            Settle();
        }

        ASSERT_TRUE(box.verticalScrollBar()->isVisible());
        const int viewportWidth = box.viewport()->width();
        EXPECT_LT(viewportWidth, 400);
        EXPECT_EQ(graph->width(), viewportWidth);
        // Twenty bars of 30 + 10 pixels, two margins of 10 and the title.
        EXPECT_EQ(graph->height(), 40 * 20 + 20 + graph->TitleHeight());
        EXPECT_EQ(graph->Bars().Items(0)->Width(), viewportWidth - 20);
        EXPECT_FALSE(graph->NeedLayout());
        EXPECT_EQ(box.verticalScrollBar()->maximum(), graph->height() - box.viewport()->height());

        // A wider window widens the graph and its bars.
        box.resize(600, 300);
        Settle();
        EXPECT_EQ(graph->width(), box.viewport()->width());
        EXPECT_EQ(graph->Bars().Items(0)->Width(), box.viewport()->width() - 20);
    }
}

// With a fixed scale the layout width does not follow the viewport: 10 * 2 + 2 * 10 = 40, while
// alTop keeps the widget as wide as the viewport. The two stay far more than one pixel apart, and
// the graph must come to rest all the same.
TEST(BarGraphTest, AlignedTopWithAutoScaleOffSettles)
{
    QScrollArea box;
    box.resize(400, 200);
    auto *graph = new TBarGraph;
    graph->SetAutoScale(false);
    graph->SetScale(2);
    box.setWidget(graph);
    graph->SetAlign(TAlign::alTop);
    graph->AddBar("a", 0, 10, "", "", nullptr);
    box.show();
    Settle();
    box.resize(300, 200);
    Settle();
    EXPECT_EQ(graph->LayoutWidth(), 40);
    EXPECT_EQ(graph->width(), box.viewport()->width());
    EXPECT_EQ(graph->Bars().Items(0)->Width(), 20);
}

} // namespace
