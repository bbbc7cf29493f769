// A folder of more subfolders than the first slice of bars holds: the rest
// come between events, the same as when built at once, and whatever replaces
// or stops them leaves no bar behind.
#include "MainWindowFixture.h"

#include "WindowHistory.h"

#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 2600;
constexpr std::int64_t kDay = 24 * 60 * 60;

class RunSlicesTest : public MainWindowTest {
protected:
    RunSlicesTest()
    {
        // Many of equal size, whose order is that of the listing.
        for (int i = 0; i < kFolders; ++i)
            tree.File(Name(i) + "/x", (i % 400 + 1) * 10);
        many = tree.Path("data/many");
    }

    static std::string Name(int i) { return "data/many/d" + std::to_string(i); }

    // Everything a bar shows and answers with, in order.
    static std::vector<std::string> Shown(const TfrmDirspan &w)
    {
        std::vector<std::string> shown;
        for (const TBar *bar : w.BarGraph1->Bars())
            shown.push_back(bar->BarLabel().toStdString() + "|" + std::to_string(bar->XOffset()) + "|" +
                            std::to_string(bar->Value()) + "|" + bar->StringData() + "|" +
                            bar->LabelSuffix().toStdString() + "|" + bar->LabelSuffixColour().name().toStdString() +
                            "|" + bar->FontColour().name().toStdString() + "|" + bar->Hint().toStdString());
        return shown;
    }

    // The window's event loop runs, and paints, until every bar has come.
    static void LetSlicesCome(TfrmDirspan &w)
    {
        for (int i = 0; i < 100000 && w.BarGraph1->PendingBars() > 0; ++i) {
            w.BarGraph1->repaint();
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(w.BarGraph1->PendingBars(), 0u);
    }

    std::string many;
};

// Painting between slices changes the graph's canvas font, and the bars
// with changes are sorted before they come: none of it shows.
TEST_F(RunSlicesTest, BarsBuiltInSlicesAreThoseBuiltAtOnce)
{
    {
        auto w = Open();
        RunOn(*w, many);
        w->CountHistory->WaitIdle();
    }
    tree.File(Name(2500) + "/more", 7000);
    tree.File(Name(100) + "/more", 50);
    std::filesystem::remove_all(tree.Path(Name(7)));
    *historyNow += kDay;

    for (const bool byChange : {false, true}) {
        SCOPED_TRACE(byChange ? "sorted by change" : "largest first");
        auto w = Open();
        if (byChange) {
            FilterMenuItem(*w, "actShowChanges")->trigger();
            FilterMenuItem(*w, "actSortByChange")->trigger();
        }
        RunOn(*w, many);
        EXPECT_GT(w->BarGraph1->PendingBars(), 0u) << "all bars came at once: nothing of the slices is tried";
        LetSlicesCome(*w);
        const std::vector<std::string> sliced = Shown(*w);

        RunOn(*w, many);
        w->BarGraph1->AddPendingBars();
        EXPECT_EQ(Shown(*w), sliced);
        ASSERT_EQ(w->BarGraph1->Bars().Count(), kFolders - 1);
        const TBarSeries &bars = w->BarGraph1->Bars();
        if (byChange) {
            EXPECT_EQ(bars.Items(0)->StringData(), tree.Path(Name(2500)));
            EXPECT_EQ(bars.Items(1)->StringData(), tree.Path(Name(100)));
            EXPECT_FALSE(bars.Items(0)->LabelSuffix().isEmpty());
        }
        for (int i = byChange ? 3 : 1; i < bars.Count(); ++i)
            ASSERT_GE(bars.Items(i - 1)->Value(), bars.Items(i)->Value()) << i;
    }
}

// A click on a bar, Back, Cancel or another run while bars are still to
// come: the graph then holds no bar of the folder left.
TEST_F(RunSlicesTest, WhatReplacesOrStopsTheBarsLeavesNoneToCome)
{
    struct Case {
        const char *what;
        std::function<void(TfrmDirspan &)> act;
        std::function<std::string(const TfrmDirspan &)> folder; // whose bars stay
        int bars;                                               // how many; -1: any
    };
    const std::vector<Case> cases = {
        {"click", [](TfrmDirspan &w) { PressBar(w.BarGraph1->Bars().Items(0), Qt::LeftButton); },
         [](const TfrmDirspan &w) { return w.WorkingPath; }, 1},
        {"back", [](TfrmDirspan &w) { QTest::mouseClick(w.tbtnBack, Qt::LeftButton); },
         [this](const TfrmDirspan &) { return root; }, -1},
        {"a cancelled run",
         [this](TfrmDirspan &w) {
             w.OnBeforeSubfolder = [&w](std::size_t) { w.sbtnCancel->click(); };
             RunOn(w, root);
             w.OnBeforeSubfolder = nullptr;
         },
         [this](const TfrmDirspan &) { return root; }, -1},
        {"another run", [this](TfrmDirspan &w) { RunOn(w, tree.Path("data/big")); },
         [this](const TfrmDirspan &) { return tree.Path("data/big"); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Open();
        RunOn(*w, root);
        PressBar(BarNamed(*w, "many"), Qt::LeftButton);
        RunDeferredDeletes();
        ASSERT_EQ(w->WorkingPath, many);
        ASSERT_GT(w->BarGraph1->PendingBars(), 0u);

        c.act(*w);
        RunDeferredDeletes();
        LetSlicesCome(*w);
        const std::string folder = c.folder(*w);
        if (c.bars >= 0) {
            EXPECT_EQ(w->BarGraph1->Bars().Count(), c.bars);
        }
        for (const TBar *bar : w->BarGraph1->Bars()) {
            const std::string &data = bar->StringData();
            const std::string path = data.starts_with('*') ? data.substr(1) : data;
            EXPECT_TRUE(path == folder || path.starts_with(folder + "/")) << data;
            EXPECT_FALSE(path.starts_with(many + "/") && !folder.starts_with(many + "/")) << data;
        }
    }
}

} // namespace
