// What the graph shows while a run counts and once it has counted.
#include "MainWindowFixture.h"

#include <QToolButton>

#include <functional>
#include <utility>

namespace {

class RunBarsTest : public MainWindowTest {};

// While a count runs, the graph holds no bar of the folder before: under the
// new folder's title they would pass for its figures.
TEST_F(RunBarsTest, NoBarOfTheLastFolderStandsUnderTheNextTitle)
{
    auto w = Open();
    RunOn(*w, root);
    ASSERT_EQ(w->BarGraph1->Bars().Count(), 4);

    struct Seen {
        int bars;
        std::string title;
    };
    std::vector<Seen> seen;
    w->OnBeforeSubfolder = [&](std::size_t) {
        w->BarGraph1->repaint();
        seen.push_back({w->BarGraph1->Bars().Count(), w->BarGraph1->Title().first().toStdString()});
    };
    // Down into a folder from its bar, and back up with Back.
    const std::vector<std::pair<const char *, std::function<void()>>> moves = {
        {"down", [&] { PressBar(BarNamed(*w, "big"), Qt::LeftButton); }},
        {"back", [&] { QTest::mouseClick(w->tbtnBack, Qt::LeftButton); }},
    };
    for (const auto &[what, move] : moves) {
        SCOPED_TRACE(what);
        seen.clear();
        move();
        RunDeferredDeletes();
        ASSERT_FALSE(seen.empty());
        for (const Seen &s : seen) {
            EXPECT_EQ(s.bars, 0);
            EXPECT_EQ(s.title, w->WorkingPath);
        }
        EXPECT_GT(w->BarGraph1->Bars().Count(), 0);
    }
    EXPECT_EQ(w->WorkingPath, root);
    w->OnBeforeSubfolder = nullptr;
}

} // namespace
