#include "GraphFixture.h"

#include <QCoreApplication>
#include <QPointer>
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
    ASSERT_GT(second->y(), 0);

    QTest::mousePress(second, Qt::RightButton, Qt::ShiftModifier, QPoint(15, 7));
    ASSERT_EQ(w.presses.size(), 1u);
    EXPECT_EQ(w.presses[0].sender, second);
    EXPECT_EQ(w.presses[0].button, Qt::RightButton);
    EXPECT_EQ(w.presses[0].modifiers, Qt::ShiftModifier);
    EXPECT_EQ(w.presses[0].x, 15);
    EXPECT_EQ(w.presses[0].y, 7);
    QTest::mouseRelease(second, Qt::RightButton, Qt::ShiftModifier, QPoint(15, 7));
    EXPECT_TRUE(w.clicks.empty());  // only the left button clicks

    QTest::mouseMove(second, QPoint(30, 9));
    ASSERT_FALSE(w.moves.empty());
    EXPECT_EQ(w.moves.back().sender, second);
    EXPECT_EQ(w.moves.back().x, 30);
    EXPECT_EQ(w.moves.back().y, 9);
}

TEST(BarEventsTest, ClicksAndDoubleClicks)
{
    EventsWindow w;
    TBar *bar = w.AddShownBar(10);

    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.clicks, std::vector<TBar *>{bar});
    EXPECT_EQ(w.presses.size(), 1u);

    // Released off the bar: no click.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, bar->height() + 40));
    EXPECT_EQ(w.clicks.size(), 1u);

    w.presses.clear();
    w.clicks.clear();
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(5, 5));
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

    QTest::mousePress(early, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(early, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mousePress(late, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(late, Qt::LeftButton, {}, QPoint(3, 3));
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
        // The sender is still alive until control is back in the event loop.
        seen.push_back(s->StringData());
    };
    w.graph->OnBarClick = [&](TBar *s) { seen.push_back("click " + s->StringData()); };
    w.graph->AddBar("a", 0, 10, "/a", "", nullptr);
    QPointer<TBar> pressed = w.graph->AddBar("b", 0, 20, "/b", "", nullptr);
    w.Show();
    w.Paint();

    QTest::mouseClick(pressed, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(countAfterClear, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"/b", "/b"}));
    EXPECT_EQ(w.graph->Bars().Count(), 1);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pressed);
    w.Paint();
    EXPECT_EQ(w.graph->Bars().Items(0)->StringData(), "new");
}

} // namespace
