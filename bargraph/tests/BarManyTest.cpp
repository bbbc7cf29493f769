// A graph of a folder with a great many subfolders: the bars are records the
// graph paints, not widgets, and the keyboard and the mouse reach any of them.
#include "GraphFixture.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

constexpr int kMany = 200000;

// A scroll area holding a graph of kMany bars between two line edits, as
// the main window holds it.
struct ManyBars {
    // The order matters here: the strip is set before the paint because bars without a usable
    // strip paint nothing, and the final repaint lays the bars out so that tests can ask for their
    // bounds straight away.
    ManyBars()
    {
        window.resize(420, 300);
        auto *column = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        area = new QScrollArea(&window);
        // A scroll area takes the focus by default; it would then be a Tab stop of its own between
        // `before` and the graph, and one Tab from `before` would not reach the first bar.
        area->setFocusPolicy(Qt::NoFocus);
        area->setFixedHeight(200);
        graph = new TBarGraph;
        strips.Add(MakeBarGradientStrip());
        graph->SetBarGradiantImageList(&strips);
        graph->SetBarGradImageListIndex(0);
        area->setWidget(graph);
        graph->SetAlign(TAlign::alTop);
        // Qt's default Tab order follows the order in which widgets join the window, so `after` is
        // made once the graph is in place and comes behind it.
        after = new QLineEdit(&window);
        column->addWidget(before);
        column->addWidget(area);
        column->addWidget(after);
        graph->OnBarClick = [this](TBar *bar) { clicked = bar->StringData(); };
        // Label and string data are both the index, and the values fall from 200000 for bar 0 to 1
        // for the last, so a clicked or focused bar can be told by its number.
        for (int i = 0; i < kMany; ++i)
            graph->AddBar(QString::number(i), 0, kMany - i, std::to_string(i), "", nullptr);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        graph->repaint();
    }

    // Index of the focused bar in the graph's list, or -1 when no bar has the focus.
    int Focused() const { return graph->FocusedBar() ? graph->Bars().IndexOf(graph->FocusedBar()) : -1; }

    bool InView(const TBar *bar) const
    {
        // Bar bounds are in the graph's coordinates, so the corner is mapped to the viewport,
        // which takes in the scrolling. The whole bar must fit: one cut off at an edge counts as
        // out of view.
        const QRect placed(graph->mapTo(area->viewport(), bar->Bounds().topLeft()), bar->Bounds().size());
        return area->viewport()->rect().contains(placed);
    }

    QWidget window;
    QLineEdit *before;
    QScrollArea *area;
    QLineEdit *after;
    TBarGraph *graph;
    TImageList strips;
    std::string clicked;
};

TEST(BarMany, AGraphOfManyBarsHoldsNoWidgetPerBar)
{
    ManyBars g;
    const struct {
        const char *what;
        std::function<void()> act;
        std::size_t records;
    } steps[] = {
        {"laid out and painted", [] {}, kMany},
        {"scrolled to the end", [&g] { g.graph->FocusBar(kMany - 1); QApplication::processEvents(); }, kMany},
        {"painted whole once", [&g] { (void)g.graph->grab(QRect(0, 0, 400, 3000)); }, kMany},
        {"cleared", [&g] { g.graph->ClearBars(); g.graph->repaint(); }, 0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // The limit is for the whole graph, so it stays at 2 whether there are 200000 records or
        // none.
        EXPECT_LE(g.graph->findChildren<QObject *>().size(), 2) << "the bars are objects of their own";
        EXPECT_TRUE(g.graph->findChildren<QWidget *>().isEmpty());
        EXPECT_EQ(g.graph->RecordCount(), step.records);
    }
}

TEST(BarMany, TheKeyboardAndTheMouseReachAnyOfManyBars)
{
    ManyBars g;
    g.before->setFocus();
    QTest::keyClick(g.before, Qt::Key_Tab);
    ASSERT_EQ(g.Focused(), 0);
    const int page = g.graph->BarsPerPage();
    // A page of one bar would make Page Up and Page Down look the same as the arrow keys.
    ASSERT_GE(page, 2);

    // Each step starts from the bar the one before it left, so the order is part of the test. With
    // a page of 8 the focus goes 199999, 199991, 199990, 0, 8, 9.
    const struct {
        int key;
        int focused;
    } steps[] = {
        {Qt::Key_End, kMany - 1}, {Qt::Key_PageUp, kMany - 1 - page}, {Qt::Key_Up, kMany - 2 - page},
        {Qt::Key_Home, 0},        {Qt::Key_PageDown, page},            {Qt::Key_Down, page + 1},
    };
    for (const auto &step : steps) {
        QTest::keyClick(g.graph, static_cast<Qt::Key>(step.key));
        // Fatal on a mismatch, since the later steps would start from the wrong bar.
        ASSERT_EQ(g.Focused(), step.focused) << "key " << step.key;
        const TBar *bar = g.graph->Bars().Items(step.focused);
        EXPECT_TRUE(g.InView(bar)) << "key " << step.key;
        EXPECT_EQ(g.graph->accessibleName(), bar->BarLabel());
    }

    // The last bar, scrolled to, takes a click where it shows.
    QTest::keyClick(g.graph, Qt::Key_End);
    const TBar *last = g.graph->Bars().Items(kMany - 1);
    ASSERT_EQ(g.graph->BarAt(OnBar(last)), last);
    ClickBar(last, Qt::LeftButton);
    EXPECT_EQ(g.clicked, std::to_string(kMany - 1));
    QTest::keyClick(g.graph, Qt::Key_Space);
    EXPECT_EQ(g.clicked, std::to_string(kMany - 1));

    // One Tab stop however many bars: Tab leaves for the next widget.
    QTest::keyClick(g.graph, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), g.after);
}

} // namespace
