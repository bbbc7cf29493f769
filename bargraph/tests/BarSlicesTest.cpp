// Bars added a slice at a time between events: the same bars in the same
// order as when added at once, dropped with the bars they would join, and the
// keyboard landing on a wanted bar that comes in a later slice.
#include "GraphFixture.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kBars = 1000;

// Bar i: value kBars - i, labelled and keyed by its index.
void AddNumbered(TBarGraph &graph, std::size_t i)
{
    graph.AddBar(QString("bar %1").arg(i), static_cast<int>(i % 7), static_cast<double>(kBars - i),
                 "/f/" + std::to_string(i), QString(), nullptr);
}

std::vector<std::string> Seen(const TBarGraph &graph)
{
    std::vector<std::string> seen;
    for (const TBar *bar : graph.Bars())
        seen.push_back(bar->BarLabel().toStdString() + "|" + std::to_string(bar->Value()) + "|" +
                       std::to_string(bar->XOffset()) + "|" + bar->StringData());
    return seen;
}

// Lets the event loop run until nothing is pending, as a user's window would.
void LetSlicesCome(const TBarGraph &graph)
{
    for (int i = 0; i < 10000 && graph.PendingBars() > 0; ++i)
        QCoreApplication::processEvents();
}

TEST(BarSlices, SlicedBarsAreThoseAddedAtOnceInTheSameOrder)
{
    GraphWindow at;
    for (std::size_t i = 0; i < kBars; ++i)
        AddNumbered(*at.graph, i);

    GraphWindow sliced;
    sliced.Show();
    sliced.graph->AddBarsInSlices(kBars, 30, 64, [&](std::size_t i) { AddNumbered(*sliced.graph, i); });
    // The first ones at once, the rest between events, painted as they come.
    EXPECT_EQ(sliced.graph->Bars().Count(), 30);
    EXPECT_EQ(sliced.graph->PendingBars(), kBars - 30);
    for (int i = 0; i < 10000 && sliced.graph->PendingBars() > 0; ++i) {
        sliced.Paint();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(sliced.graph->PendingBars(), 0u);
    EXPECT_EQ(Seen(*sliced.graph), Seen(*at.graph));
    EXPECT_EQ(sliced.graph->RecordCount(), kBars);

    // All that is left, at once when asked.
    GraphWindow asked;
    asked.graph->AddBarsInSlices(kBars, 1, 10, [&](std::size_t i) { AddNumbered(*asked.graph, i); });
    asked.graph->AddPendingBars();
    EXPECT_EQ(asked.graph->PendingBars(), 0u);
    EXPECT_EQ(Seen(*asked.graph), Seen(*at.graph));
}

// Whatever replaces the bars, or stops them, leaves no bar of the slices
// still to come.
TEST(BarSlices, ClearingOrStartingAgainDropsTheBarsToCome)
{
    struct Case {
        const char *what;
        void (*act)(TBarGraph &);
        int left;
        std::string from; // whose bars are left
    };
    const std::vector<Case> cases = {
        {"cleared", [](TBarGraph &g) { g.ClearBars(); }, 0, ""},
        {"dropped", [](TBarGraph &g) { g.DropPendingBars(); }, 10, "/f/"},
        {"cleared and refilled",
         [](TBarGraph &g) {
             g.ClearBars();
             g.AddBar("other", 0, 1, "/other", QString(), nullptr);
         },
         1, "/other"},
        {"sliced again", [](TBarGraph &g) {
             g.ClearBars();
             g.AddBarsInSlices(3, 1, 1, [&g](std::size_t i) {
                 g.AddBar(QString("again %1").arg(i), 0, 1, "/again", QString(), nullptr);
             });
         },
         3, "/again"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GraphWindow w;
        w.Show();
        w.graph->AddBarsInSlices(kBars, 10, 50, [&](std::size_t i) { AddNumbered(*w.graph, i); });
        c.act(*w.graph);
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents();
        w.Paint();
        EXPECT_EQ(w.graph->PendingBars(), 0u);
        EXPECT_EQ(w.graph->Bars().Count(), c.left);
        for (int i = 0; i < w.graph->Bars().Count(); ++i) {
            const std::string &data = w.graph->Bars().Items(i)->StringData();
            EXPECT_TRUE(data.starts_with(c.from)) << data;
            if (c.from == "/f/") {
                EXPECT_EQ(data, "/f/" + std::to_string(i));
            }
        }
    }
}

// The wanted bar is made current when its slice comes, unless the keyboard
// moved on meanwhile; a wanted bar already there is made current at once.
TEST(BarSlices, TheWantedBarIsMadeCurrentWhenItComes)
{
    struct Case {
        const char *what;
        std::string wanted;
        bool moveFirst;
        std::string current;
    };
    const std::vector<Case> cases = {
        {"in the first slice", "/f/5", false, "/f/5"},
        {"in a later slice", "/f/900", false, "/f/900"},
        {"after the keyboard moved", "/f/900", true, "/f/1"},
        {"never", "/f/none", false, "/f/0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GraphWindow w;
        w.Show();
        w.graph->AddBarsInSlices(kBars, 10, 50, [&](std::size_t i) { AddNumbered(*w.graph, i); });
        w.graph->FocusBarWhere([&](const TBar &bar) { return bar.StringData() == c.wanted; });
        if (c.moveFirst)
            w.graph->FocusBar(1);
        LetSlicesCome(*w.graph);
        ASSERT_NE(w.graph->CurrentBar(), nullptr);
        EXPECT_EQ(w.graph->CurrentBar()->StringData(), c.current);
    }
}

} // namespace
