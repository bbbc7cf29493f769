/*
 * Checks keyboard and mouse use of the bars: first NextBarIndex on its own, from a table, then key
 * and button events sent to a graph inside a scroll area. ScrolledGraph builds and shows the
 * window and records the graph's bar callbacks as text in events, so a test can compare whole
 * sequences. Keys go to whichever widget has the focus, so a test that presses keys places the
 * focus first.
 */
#include "BarKeys.h"
#include "GraphFixture.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(BarKeys, WhereEachKeyMovesTheFocus)
{
    // Moves stop at the ends instead of wrapping: PageDown from 8 of 10 would reach 11 and gives
    // 9. A page of 0 bars still moves by one. The result is -1 for a key that does not move the
    // focus and for a list without bars.
    const struct {
        int key, current, count, perPage, next;
    } cases[] = {
        {Qt::Key_Down, 0, 5, 3, 1},     {Qt::Key_Down, 4, 5, 3, 4},     {Qt::Key_Up, 2, 5, 3, 1},
        {Qt::Key_Up, 0, 5, 3, 0},       {Qt::Key_PageDown, 1, 10, 3, 4}, {Qt::Key_PageDown, 8, 10, 3, 9},
        {Qt::Key_PageUp, 5, 10, 3, 2},  {Qt::Key_PageUp, 1, 10, 3, 0},  {Qt::Key_PageDown, 0, 10, 0, 1},
        {Qt::Key_Home, 7, 10, 3, 0},    {Qt::Key_End, 2, 10, 3, 9},     {Qt::Key_Left, 2, 10, 3, -1},
        {Qt::Key_A, 2, 10, 3, -1},      {Qt::Key_Down, 0, 0, 3, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NextBarIndex(c.key, c.current, c.count, c.perPage), c.next)
            << "key " << c.key << " from " << c.current << " of " << c.count;
}

// A line edit, then a scroll area of 160 pixels holding a graph of twelve
// bars (40 pixels a bar), then another line edit: the Tab chain the main
// window has.
struct ScrolledGraph {
    ScrolledGraph()
    {
        window.resize(420, 240);
        auto *column = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        area = new QScrollArea(&window);
        // The scroll area would otherwise be a Tab stop of its own between the line edits and the
        // graph.
        area->setFocusPolicy(Qt::NoFocus);
        area->setFixedHeight(160);
        area->setWidgetResizable(false);
        graph = new TBarGraph;
        graph->SetBarHeight(30);
        graph->SetBarSpacing(10);
        strips.Add(MakeBarGradientStrip());
        graph->SetBarGradiantImageList(&strips);
        graph->SetBarGradImageListIndex(0);
        area->setWidget(graph);
        graph->SetAlign(TAlign::alTop);
        after = new QLineEdit(&window);
        column->addWidget(before);
        column->addWidget(area);
        column->addWidget(after);
        graph->OnBarMouseDown = [this](TBar *bar, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            events.push_back(bar->StringData() + " down " + std::to_string(int(button)));
        };
        graph->OnBarClick = [this](TBar *bar) { events.push_back(bar->StringData() + " click"); };
        for (int i = 0; i < 12; ++i)
            graph->AddBar("bar", 0, 100 - i, "b" + std::to_string(i), "", nullptr);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Makes sure the bars are laid out before a test sends keys or asks for positions.
        graph->repaint();
    }

    int Focused() const { return graph->FocusedBar() ? graph->Bars().IndexOf(graph->FocusedBar()) : -1; }

    // Maps the bar from graph to viewport coordinates; a bar that shows only in part does not
    // count.
    bool InView(int index) const
    {
        TBar *bar = graph->Bars().Items(index);
        const QRect placed(graph->mapTo(area->viewport(), bar->Bounds().topLeft()), bar->Bounds().size());
        return area->viewport()->rect().contains(placed);
    }

    // Asks for the focus widget anew for each event, because a key such as Tab may move the focus.
    // With autoRepeat, a further press marked as a repeat follows the full click, to stand for a
    // held key.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
        if (autoRepeat) {
            QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
            QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        }
    }

    QWidget window;
    QLineEdit *before;
    QScrollArea *area;
    QLineEdit *after;
    TBarGraph *graph;
    TImageList strips;
    std::vector<std::string> events;
};

TEST(BarKeys, ArrowsPagesHomeAndEndMoveAVisibleFocus)
{
    ScrolledGraph g;
    g.before->setFocus();
    g.Press(Qt::Key_Tab);
    ASSERT_EQ(g.Focused(), 0) << "Tab does not reach the first bar";
    // The bars that fit whole in the area's viewport.
    const int page = g.area->viewport()->height() / 40;
    // With pages of one bar PageDown would move like Down, and the steps below would not tell them
    // apart.
    ASSERT_GE(page, 2);
    EXPECT_EQ(g.graph->BarsPerPage(), page);

    // Each step starts where the one before ended. With 3 bars to a page the focus goes 0, 1, 4,
    // 11, 10, 7, 0 and stays at 0 on the last Up.
    const struct {
        int key;
        int focused;
    } steps[] = {
        {Qt::Key_Down, 1}, {Qt::Key_PageDown, 1 + page}, {Qt::Key_End, 11}, {Qt::Key_Up, 10},
        {Qt::Key_PageUp, 10 - page}, {Qt::Key_Home, 0}, {Qt::Key_Up, 0},
    };
    for (const auto &step : steps) {
        g.Press(step.key);
        EXPECT_EQ(g.Focused(), step.focused) << "key " << step.key;
        EXPECT_TRUE(g.InView(step.focused)) << "key " << step.key;
    }
    EXPECT_TRUE(g.events.empty()) << "moving the focus pressed a bar";

    // The focus shows: the focused bar is drawn otherwise than it is without.
    TBar *bar = g.graph->Bars().Items(0);
    const QImage focused = GrabBar(bar);
    g.after->setFocus();
    const QImage plain = GrabBar(bar);
    EXPECT_NE(focused, plain);
}

TEST(BarKeys, TheGraphIsOneTabStopThatRemembersItsBar)
{
    ScrolledGraph g;
    g.graph->FocusBar(3);
    EXPECT_EQ(g.Focused(), 3);
    // Into the graph from before it: to the bar that had the focus.
    g.before->setFocus();
    // FocusedBar is null while another widget has the focus, yet the graph has kept bar 3 for the
    // next Tab.
    EXPECT_EQ(g.Focused(), -1);
    g.Press(Qt::Key_Tab);
    EXPECT_EQ(g.Focused(), 3);

    g.Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), g.after);
    g.Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(g.Focused(), 3);
    g.Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), g.before);

    // New bars: the first is the stop again, once laid out.
    g.graph->ClearBars();
    g.graph->AddBar("new", 0, 1, "n0", "", nullptr);
    g.graph->AddBar("new", 0, 2, "n1", "", nullptr);
    // Puts n1, with value 2, ahead of n0, so the check below shows that the stop is the first bar
    // of the sorted list and not the first one added.
    g.graph->Bars().Sort([](const TBar *a, const TBar *b) { return a->Value() > b->Value() ? -1 : 1; });
    g.graph->repaint();
    g.Press(Qt::Key_Tab);
    ASSERT_EQ(g.Focused(), 0);
    EXPECT_EQ(g.graph->Bars().Items(0)->StringData(), "n1");
}

TEST(BarKeys, EnterAndSpaceClickTheFocusedBarOnce)
{
    ScrolledGraph g;
    g.graph->FocusBar(2);
    g.Press(Qt::Key_Return);
    g.Press(Qt::Key_Enter, Qt::KeypadModifier);
    g.Press(Qt::Key_Space, Qt::NoModifier, true); // held down: one click
    const std::string down = " down " + std::to_string(int(Qt::LeftButton));
    // Keys report as the left button, down before click; the repeated Space adds nothing, so three
    // presses give six entries.
    EXPECT_EQ(g.events, (std::vector<std::string>{"b2" + down, "b2 click", "b2" + down, "b2 click", "b2" + down,
                                                  "b2 click"}));
}

// Counts the presses of each button that reach a widget.
struct PressCounter : QObject {
    // Returning false lets the event go on to the widget, so counting changes nothing.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            pressed.push_back(static_cast<QMouseEvent *>(event)->button());
        return false;
    }
    std::vector<Qt::MouseButton> pressed;
};

TEST(BarKeys, OnlyTheLeftRightAndMiddleButtonsPressABar)
{
    ScrolledGraph g;
    PressCounter window;
    // A mouse press that a widget ignores is passed on to its parent, so the window sees just
    // those that no widget below it accepted.
    g.window.installEventFilter(&window);
    TBar *bar = g.graph->Bars().Items(0);
    for (Qt::MouseButton button : {Qt::BackButton, Qt::ForwardButton, Qt::LeftButton, Qt::RightButton,
                                   Qt::MiddleButton}) {
        PressBar(bar, button, {}, QPoint(5, 5));
        ReleaseBar(bar, button, {}, QPoint(5, 5));
    }
    auto down = [](Qt::MouseButton button) { return "b0 down " + std::to_string(int(button)); };
    // Left, right and middle each report down, but only the left button gives a click.
    EXPECT_EQ(g.events, (std::vector<std::string>{down(Qt::LeftButton), "b0 click", down(Qt::RightButton),
                                                  down(Qt::MiddleButton)}));
    // Back and Forward go on to the widgets around the graph (the window
    // goes back with them); the bars' own buttons stop at the bar.
    EXPECT_EQ(window.pressed, (std::vector<Qt::MouseButton>{Qt::BackButton, Qt::ForwardButton}));
}

} // namespace
