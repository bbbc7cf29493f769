#include "GraphFixture.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Press {
    TBar *sender;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    int x;
    int y;
};

struct EventsWindow : GraphWindow {
    EventsWindow()
    {
        UseStrip();
        graph->OnBarMouseDown = [this](TBar *s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            presses.push_back({s, b, m, x, y});
        };
        graph->OnBarClick = [this](TBar *s) { clicks.push_back(s); };
        graph->OnBarDblClick = [this](TBar *s) { doubleClicks.push_back(s); };
        graph->OnBarMouseMove = [this](TBar *s, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
            moves.push_back({s, Qt::NoButton, Qt::NoModifier, x, y});
        };
    }

    TBar *AddShownBar(double value)
    {
        TBar *bar = graph->AddBar("bar", 0, value, "data", "", nullptr);
        Show();
        Paint();
        return bar;
    }

    std::vector<Press> presses;
    std::vector<Press> moves;
    std::vector<TBar *> clicks;
    std::vector<TBar *> doubleClicks;
};

TEST(BarEventsTest, APressReachesTheHandlerWithTheBarAndItsOwnCoordinates)
{
    EventsWindow w;
    w.AddShownBar(10);
    TBar *second = w.AddShownBar(20);
    ASSERT_GT(second->Bounds().y(), 0);

    PressBar(second, Qt::RightButton, Qt::ShiftModifier, QPoint(15, 7));
    ASSERT_EQ(w.presses.size(), 1u);
    EXPECT_EQ(w.presses[0].sender, second);
    EXPECT_EQ(w.presses[0].button, Qt::RightButton);
    EXPECT_EQ(w.presses[0].modifiers, Qt::ShiftModifier);
    EXPECT_EQ(w.presses[0].x, 15);
    EXPECT_EQ(w.presses[0].y, 7);
    ReleaseBar(second, Qt::RightButton, Qt::ShiftModifier, QPoint(15, 7));
    EXPECT_TRUE(w.clicks.empty());  // only the left button clicks

    MoveOverBar(second, QPoint(30, 9));
    ASSERT_FALSE(w.moves.empty());
    EXPECT_EQ(w.moves.back().sender, second);
    EXPECT_EQ(w.moves.back().x, 30);
    EXPECT_EQ(w.moves.back().y, 9);
}

TEST(BarEventsTest, ClicksAndDoubleClicks)
{
    EventsWindow w;
    TBar *bar = w.AddShownBar(10);

    ClickBar(bar, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.clicks, std::vector<TBar *>{bar});
    EXPECT_EQ(w.presses.size(), 1u);

    // Released off the bar: no click.
    PressBar(bar, Qt::LeftButton, {}, QPoint(5, 5));
    ReleaseBar(bar, Qt::LeftButton, {}, QPoint(5, bar->Height() + 40));
    EXPECT_EQ(w.clicks.size(), 1u);

    w.presses.clear();
    w.clicks.clear();
    DoubleClickBar(bar, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.doubleClicks, std::vector<TBar *>{bar});
    EXPECT_GE(w.presses.size(), 1u);
}

TEST(BarEventsTest, HandlersAreCopiedIntoABarWhenItIsAdded)
{
    GraphWindow w;
    w.UseStrip();
    TBar *early = w.graph->AddBar("early", 0, 10, "early", "", nullptr);
    std::vector<TBar *> pressed;
    w.graph->OnBarMouseDown = [&pressed](TBar *s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        pressed.push_back(s);
    };
    TBar *late = w.graph->AddBar("late", 0, 10, "late", "", nullptr);
    w.Show();
    w.Paint();

    PressBar(early, Qt::LeftButton, {}, QPoint(3, 3));
    ReleaseBar(early, Qt::LeftButton, {}, QPoint(3, 3));
    PressBar(late, Qt::LeftButton, {}, QPoint(3, 3));
    ReleaseBar(late, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(pressed, std::vector<TBar *>{late});
}

// What the main window does: a press on a bar starts a new run, which clears
// the bars while the pressed bar's own event is still being handled.
TEST(BarEventsTest, AHandlerMayClearTheBarsOfItsOwnPress)
{
    GraphWindow w;
    w.UseStrip();
    std::vector<std::string> seen;
    int countAfterClear = -1;
    w.graph->OnBarMouseDown = [&](TBar *s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        seen.push_back(s->StringData());
        w.graph->ClearBars();
        countAfterClear = w.graph->Bars().Count();
        w.graph->AddBar("new", 0, 5, "new", "", nullptr);
        // The sender is still alive until its handler has returned.
        seen.push_back(s->StringData());
    };
    w.graph->OnBarClick = [&](TBar *s) { seen.push_back("click " + s->StringData()); };
    w.graph->AddBar("a", 0, 10, "/a", "", nullptr);
    TBar *pressed = w.graph->AddBar("b", 0, 20, "/b", "", nullptr);
    w.Show();
    w.Paint();

    ClickBar(pressed, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(countAfterClear, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"/b", "/b"}));
    EXPECT_EQ(w.graph->Bars().Count(), 1);

    // The cleared bars are freed once the handler has returned.
    EXPECT_EQ(w.graph->RecordCount(), 1u);
    w.Paint();
    EXPECT_EQ(w.graph->Bars().Items(0)->StringData(), "new");
}

// Every way a bar's handler runs, each clearing the graph from inside and
// reading its sender afterwards: the bar must outlive its handler (run under
// AddressSanitizer, a bar freed too early is a use after free), the event
// must not go on to the cleared bar, and the records go once it returns.
TEST(BarEventsTest, EveryHandlerMayClearTheGraphAndReadItsSenderAfter)
{
    enum Handler { Down, Click, DoubleClick, Move };
    struct Case {
        const char *what;
        Handler clearing;
        std::function<void(TBar *)> act;
    };
    const Case cases[] = {
        {"press", Down, [](TBar *bar) { PressBar(bar, Qt::RightButton); }},
        {"click", Click, [](TBar *bar) { ClickBar(bar, Qt::LeftButton); }},
        {"double click", DoubleClick, [](TBar *bar) { DoubleClickBar(bar, Qt::LeftButton); }},
        {"move", Move, [](TBar *bar) { MoveOverBar(bar); }},
        {"Enter", Down, [](TBar *bar) {
             bar->Graph()->FocusBar(bar->Graph()->Bars().IndexOf(bar));
             QTest::keyClick(bar->Graph(), Qt::Key_Return);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GraphWindow w;
        w.UseStrip();
        std::vector<std::string> seen;
        auto handle = [&](Handler which, TBar *sender) {
            const std::string name = which == Down ? "down" : which == Click ? "click" : which == DoubleClick ? "double" : "move";
            if (which != c.clearing) {
                seen.push_back(name + " " + sender->StringData());
                return;
            }
            w.graph->ClearBars();
            w.graph->AddBar("new", 0, 5, "new", "", nullptr);
            seen.push_back(name + " cleared, then read " + sender->StringData() + " " + sender->BarLabel().toStdString());
        };
        w.graph->OnBarMouseDown = [&](TBar *s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { handle(Down, s); };
        w.graph->OnBarClick = [&](TBar *s) { handle(Click, s); };
        w.graph->OnBarDblClick = [&](TBar *s) { handle(DoubleClick, s); };
        w.graph->OnBarMouseMove = [&](TBar *s, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
            if (c.clearing == Move)
                handle(Move, s);
        };
        // Enough bars that the one pressed does not share its memory with
        // the first, and data long enough to lie on the heap of its own.
        for (int i = 0; i < 40; ++i)
            w.graph->AddBar("a", 0, 10, "/a", "", nullptr);
        const std::string data = "/a/folder/whose/path/is/longer/than/a/short/string";
        TBar *target = w.graph->AddBar("b", 0, 20, data, "", nullptr);
        w.Show();
        QApplication::setActiveWindow(w.window.get());
        w.Paint();

        c.act(target);
        // The clearing handler ran, and was the last to hear of the bar.
        ASSERT_FALSE(seen.empty());
        EXPECT_NE(seen.back().find(" cleared, then read " + data + " b"), std::string::npos) << seen.back();
        EXPECT_EQ(w.graph->RecordCount(), 1u);
        w.Paint();
        ASSERT_EQ(w.graph->Bars().Count(), 1);
        EXPECT_EQ(w.graph->Bars().Items(0)->StringData(), "new");
    }
}

// The bars, the gaps between them, the title and the margins: only a point
// inside a bar's bounds is that bar, and only there does a press reach it.
TEST(BarEventsTest, APressHitsTheBarUnderItAndNothingInTheGaps)
{
    EventsWindow w;
    w.graph->WriteTitle({"title"});
    TBar *first = w.AddShownBar(10);
    TBar *second = w.AddShownBar(20);
    const QRect a = first->Bounds();
    const QRect b = second->Bounds();
    ASSERT_EQ(b.top() - a.bottom() - 1, w.graph->BarSpacing());
    const struct {
        const char *where;
        QPoint at;
        TBar *hit;
    } cases[] = {
        {"top left corner of the first bar", a.topLeft(), first},
        {"bottom right corner of the first bar", a.bottomRight(), first},
        {"top left corner of the second bar", b.topLeft(), second},
        {"bottom right corner of the second bar", b.bottomRight(), second},
        {"just left of a bar", a.topLeft() - QPoint(1, 0), nullptr},
        {"just right of a bar", QPoint(a.right() + 1, a.center().y()), nullptr},
        {"just above the first bar", a.topLeft() - QPoint(0, 1), nullptr},
        {"in the gap, just below the first bar", QPoint(a.left() + 5, a.bottom() + 1), nullptr},
        {"in the gap, just above the second bar", QPoint(a.left() + 5, b.top() - 1), nullptr},
        {"just below the last bar", QPoint(b.left() + 5, b.bottom() + 1), nullptr},
        {"on the title", QPoint(12, 4), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(w.graph->BarAt(c.at), c.hit);
        w.presses.clear();
        QTest::mousePress(w.graph, Qt::LeftButton, {}, c.at);
        QTest::mouseRelease(w.graph, Qt::LeftButton, {}, c.at);
        if (c.hit) {
            ASSERT_EQ(w.presses.size(), 1u);
            EXPECT_EQ(w.presses[0].sender, c.hit);
            EXPECT_EQ(QPoint(w.presses[0].x, w.presses[0].y), c.at - c.hit->Bounds().topLeft());
        } else {
            EXPECT_TRUE(w.presses.empty());
        }
        // A hand over the bars only.
        QTest::mouseMove(w.graph, c.at);
        EXPECT_EQ(w.graph->cursor().shape(), c.hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

// The tool tip is the hint of the bar under the pointer; a cut label comes
// first in it, whole; off the bars the graph's own (the cut title) shows.
TEST(BarEventsTest, TheToolTipIsTheHintOfTheBarUnderThePointer)
{
    GraphWindow w(200);
    w.UseStrip();
    w.graph->SetFont(GraphWindow::Arial(12));
    w.graph->WriteTitle({"/home/someone/a/rather/deep/folder/of/photos/from/last/summer"});
    const QString label = "12.00 Mb  \u2192  A folder whose name is far too long for the bar";
    TBar *cut = w.graph->AddBar(label, 5, 10, "", "12,582,912 bytes", nullptr);
    TBar *whole = w.graph->AddBar("1 Kb  \u2192  short", 5, 1, "", "1,024 bytes", nullptr);
    w.Show();
    w.Paint();

    auto tipAt = [&](QPoint at) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, w.graph->mapToGlobal(at));
        QApplication::sendEvent(w.graph, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString("(none)");
    };
    EXPECT_EQ(tipAt(OnBar(cut) - QPoint(0, 0)), label + "\n12,582,912 bytes");
    EXPECT_EQ(tipAt(OnBar(whole)), "1,024 bytes");
    EXPECT_EQ(tipAt(QPoint(15, 5)), w.graph->Title().join('\n'));
    whole->SetShowHint(false);
    EXPECT_EQ(whole->ToolTip(), "");
    QToolTip::hideText();
}

// A bar added without a hint has the one the graph's hint maker writes when
// the tool tip asks, never before; one given its own keeps it; a clear drops
// the maker with the bars it wrote for.
TEST(BarEventsTest, TheHintMakerWritesAHintOnlyWhenItIsAskedFor)
{
    GraphWindow w(300);
    w.UseStrip();
    w.graph->SetFont(GraphWindow::Arial(12));
    std::vector<std::uint32_t> asked;
    w.graph->SetHintMaker([&](const TBar &bar) {
        asked.push_back(bar.Key());
        return QString("hint of %1").arg(bar.Key());
    });
    TBar *first = w.graph->AddBar("first", 5, 10, "", "", nullptr);
    first->SetKey(7);
    TBar *own = w.graph->AddBar("own", 5, 5, "", "its own", nullptr);
    own->SetKey(8);
    TBar *third = w.graph->AddBar("third", 5, 1, "", "", nullptr);
    third->SetKey(9);
    w.Show();
    w.Paint();
    // At most the current bar's, which assistive tools read.
    for (const std::uint32_t key : asked)
        EXPECT_EQ(key, 7u) << "a hint written before anyone asked";

    auto tipAt = [&](QPoint at) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, w.graph->mapToGlobal(at));
        QApplication::sendEvent(w.graph, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString("(none)");
    };
    EXPECT_EQ(tipAt(OnBar(first)), "hint of 7");
    EXPECT_EQ(tipAt(OnBar(own)), "its own");
    EXPECT_EQ(tipAt(OnBar(third)), "hint of 9");
    EXPECT_EQ(std::ranges::count(asked, 8u), 0);
    EXPECT_EQ(asked.back(), 9u);
    EXPECT_EQ(first->Hint(), "hint of 7");

    w.graph->ClearBars();
    EXPECT_FALSE(w.graph->HintMaker());
    TBar *after = w.graph->AddBar("after", 5, 10, "", "", nullptr);
    EXPECT_EQ(after->Hint(), "");
    QToolTip::hideText();
}

} // namespace
