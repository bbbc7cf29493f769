// Bars added between paints are placed only below those placed before: the
// places must be those one layout of all the bars would give, whatever
// changed between the paints.
#include "GraphFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct TPlace {
    QRect bounds;
    int painted = 0;
    bool operator==(const TPlace &) const = default;
};

std::vector<TPlace> Places(const TBarGraph &graph)
{
    std::vector<TPlace> places;
    for (const TBar *bar : graph.Bars())
        places.push_back({bar->Bounds(), bar->PaintedLength()});
    return places;
}

void AddValued(TBarGraph &graph, double value)
{
    graph.AddBar(QString("bar %1").arg(value), 0, value, "/f", QString(), nullptr);
}

TEST(BarPlaces, BarsAddedBetweenPaintsArePlacedAsOneLayoutOfAllWould)
{
    struct Case {
        const char *what;
        std::vector<std::vector<double>> batches; // painted after each
        // Done to both graphs before the last batch.
        std::function<void(TBarGraph &)> between;
    };
    const std::vector<Case> cases = {
        {"smaller bars follow", {{900, 800, 700}, {600, 500}, {400, 3, 0}}, nullptr},
        {"a larger bar comes later", {{100, 90}, {80}, {1000, 5}}, nullptr},
        {"a title line comes", {{50, 40}, {30, 20}}, [](TBarGraph &g) { g.Title().append("Title"); }},
        {"the bars grow taller", {{50, 40}, {30, 20}}, [](TBarGraph &g) { g.SetBarHeight(31); }},
        {"the graph narrows", {{50, 40}, {30, 20}}, [](TBarGraph &g) { g.resize(200, g.height()); }},
        {"the bars are sorted", {{10, 40}, {30, 20}},
         [](TBarGraph &g) { g.Bars().Sort([](const TBar *a, const TBar *b) { return a->Value() > b->Value() ? -1 : 1; }); }},
    };
    for (const Case &c : cases) {
        GraphWindow sliced;
        sliced.Show();
        GraphWindow whole;
        whole.Show();
        for (std::size_t b = 0; b < c.batches.size(); ++b) {
            if (b + 1 == c.batches.size() && c.between) {
                c.between(*sliced.graph);
                c.between(*whole.graph);
            }
            for (double value : c.batches[b]) {
                AddValued(*sliced.graph, value);
                AddValued(*whole.graph, value);
            }
            sliced.Paint();
            QCoreApplication::processEvents();
        }
        sliced.Paint();
        // Painted first, as the sliced graph was: a paint sets the font the
        // title block is measured in.
        whole.Paint();
        whole.graph->LayoutBars();
        EXPECT_EQ(Places(*sliced.graph), Places(*whole.graph)) << c.what;
        EXPECT_EQ(sliced.graph->height(), whole.graph->height()) << c.what;
    }
}

} // namespace
