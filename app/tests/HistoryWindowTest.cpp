#include "MainWindowFixture.h"

#include "DayLength.h"
#include "HistoryDatabase.h"
#include "WindowHistory.h"

#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>

namespace {

// Dates in the hints are local: the tests read them in UTC.
class HistoryWindowTest : public MainWindowTest {
protected:
    HistoryWindowTest()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~HistoryWindowTest() override
    {
        unsetenv("TZ");
        tzset();
    }

    static QAction *Item(const TfrmDirspan &w, const char *name)
    {
        for (QAction *action : w.pmnuFilters->actions())
            if (action->objectName() == name)
                return action;
        return nullptr;
    }

    // The bars in their order: name, the text after it, and its hint's
    // last line.
    static std::vector<std::string> Shown(const TfrmDirspan &w)
    {
        std::vector<std::string> shown;
        for (const TBar *bar : w.BarGraph1->Bars()) {
            const std::string label = bar->BarLabel().toStdString();
            const std::string hint = bar->Hint().toStdString();
            shown.push_back(label.substr(label.rfind("   ") + 3) + "|" + bar->LabelSuffix().toStdString() + "|" +
                            hint.substr(hint.rfind('\n') + 1));
        }
        return shown;
    }

    // Files added and removed between two counts.
    void ChangeTheTree()
    {
        tree.File("data/big/deep/more.bin", 1024 * 1024);
        std::filesystem::remove(tree.Path("data/small/b.txt"));
        tree.File("data/new/n.bin", 500);
    }

    // Bars of equal value stand in either order.
    static std::vector<std::string> Sorted(std::vector<std::string> lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Counts the data in one window, as a session of its own.
    void CountInASession()
    {
        auto w = Open();
        RunOn(*w, root);
        w->CountHistory->WaitIdle();
    }

    // Every folder from `top` down, with its total by a reckoning of its own.
    static std::map<std::string, std::int64_t> OracleTotals(const std::string &top)
    {
        std::map<std::string, std::int64_t> totals{{top, OracleTotal(top)}};
        for (const auto &entry : std::filesystem::recursive_directory_iterator(top))
            if (entry.is_directory() && !entry.is_symlink())
                totals[entry.path().string()] = OracleTotal(entry.path().string());
        return totals;
    }
};

// A folder counted just before its parent (a start in data/big, then
// Alt+Up): the parent's count keeps a row for every folder under it, those
// the cache answered too, so a later session finds nothing changed.
TEST_F(HistoryWindowTest, AFolderCountedBeforeItsParentHasItsRowInTheParentsCount)
{
    tree.File("data/big/deep/deeper/c.bin", 700);
    tree.File("data/big/side/d.bin", 50);
    {
        auto w = Open();
        RunOn(*w, tree.Path("data/big"));
        *historyNow += 60;
        QTest::keyClick(w.get(), Qt::Key_Up, Qt::AltModifier);
        w->BarGraph1->LayoutBars();
        ASSERT_EQ(w->WorkingPath, root);
        w->CountHistory->WaitIdle();

        THistoryDatabase reader(w->CountHistory->File());
        for (const auto &[folder, total] : OracleTotals(root)) {
            const std::optional<TCountRow> row = reader.FolderTotal(folder, "*", TMeasure::FileSize, *historyNow);
            ASSERT_TRUE(row) << folder << " has no row in the count of its parent";
            EXPECT_EQ(row->Total, total) << folder;
        }
        EXPECT_EQ(reader.SubfolderTotals(root, "*", TMeasure::FileSize, *historyNow).size(), 3u);
    }

    *historyNow += kDay;
    auto later = Open();
    RunOn(*later, root);
    EXPECT_EQ(Sorted(Shown(*later)), Sorted({
                                         "big||unchanged since 3 Dec 2026, yesterday",
                                         "2 files||unchanged since 3 Dec 2026, yesterday",
                                         "small||unchanged since 3 Dec 2026, yesterday",
                                         "empty||unchanged since 3 Dec 2026, yesterday",
                                     }));
}

// Counts made within a minute of one another are told apart in Compare
// With…, and the one chosen is the one compared with.
TEST_F(HistoryWindowTest, CompareWithTellsCountsOfOneMinuteApart)
{
    CountInASession();
    *historyNow += 20;
    tree.File("data/big/deep/more.bin", 1000);
    CountInASession();
    *historyNow += 20;
    tree.File("data/big/deep/most.bin", 24);
    CountInASession();
    *historyNow += kDay;

    auto w = Open();
    RunOn(*w, root);
    Item(*w, "actCompareWith")->trigger();
    auto *dialog = w->findChild<QInputDialog *>("CompareWithDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->comboBoxItems().join(" | ").toStdString(),
              "The last count | 3 Dec 2026, 12:00:40 | 3 Dec 2026, 12:00:20 | 3 Dec 2026, 12:00:00");
    dialog->setTextValue("3 Dec 2026, 12:00:20");
    dialog->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w->BarGraph1->LayoutBars();
    EXPECT_EQ(Shown(*w)[0], "big|  +24.00 Bytes|+24.00 Bytes since 3 Dec 2026, yesterday");
}

TEST_F(HistoryWindowTest, ChangesSinceTheCountOfAnEarlierSession)
{
    CountInASession();
    ChangeTheTree();
    *historyNow += 12 * kDay;

    auto w = Open();
    RunOn(*w, root);
    // Off by default: the bars look as ever, the hints tell the change.
    EXPECT_FALSE(Item(*w, "actShowChanges")->isChecked());
    EXPECT_FALSE(Item(*w, "actSortByChange")->isChecked());
    EXPECT_EQ(w->BarGraph1->Title().size(), 3);
    EXPECT_EQ(Sorted(Shown(*w)), Sorted({
                             "big||+1.00 Mb since 3 Dec 2026, 12 days ago",
                             "new||new since 3 Dec 2026, 12 days ago",
                             "2 files||unchanged since 3 Dec 2026, 12 days ago",
                             "small||-100.00 Bytes since 3 Dec 2026, 12 days ago",
                             "empty||unchanged since 3 Dec 2026, 12 days ago",
                         }));

    Item(*w, "actShowChanges")->trigger();
    w->BarGraph1->LayoutBars();
    EXPECT_EQ(Lines(w->BarGraph1->Title()).back(), "Compared with the count of 3 Dec 2026");
    EXPECT_EQ(Sorted(Shown(*w)), Sorted({
                             "big|  +1.00 Mb|+1.00 Mb since 3 Dec 2026, 12 days ago",
                             "new|  +500.00 Bytes|new since 3 Dec 2026, 12 days ago",
                             "2 files||unchanged since 3 Dec 2026, 12 days ago",
                             "small|  -100.00 Bytes|-100.00 Bytes since 3 Dec 2026, 12 days ago",
                             "empty||unchanged since 3 Dec 2026, 12 days ago",
                         }));
    EXPECT_EQ(BarNamed(*w, "big")->LabelSuffixColour(), QColor(0xD9, 0x6B, 0x00)); // orange: grew
    EXPECT_EQ(BarNamed(*w, "small")->LabelSuffixColour(), QColor(0x1E, 0x8C, 0x3A)); // green: shrank

    Item(*w, "actSortByChange")->trigger();
    w->BarGraph1->LayoutBars();
    std::vector<std::string> order;
    for (const TBar *bar : w->BarGraph1->Bars())
        order.push_back(bar->BarLabel().toStdString().substr(bar->BarLabel().toStdString().rfind("   ") + 3));
    EXPECT_EQ(order, (std::vector<std::string>{"big", "new", "small", "2 files", "empty"}));

    // Both are remembered between sessions.
    w.reset();
    auto again = Open();
    EXPECT_TRUE(Item(*again, "actShowChanges")->isChecked());
    EXPECT_TRUE(Item(*again, "actSortByChange")->isChecked());
    // Turning Show Changes off turns the order back too.
    Item(*again, "actShowChanges")->trigger();
    EXPECT_FALSE(Item(*again, "actSortByChange")->isChecked());
}

TEST_F(HistoryWindowTest, CompareWithAnEarlierDateAndForget)
{
    CountInASession();
    *historyNow += 5 * kDay;
    tree.File("data/big/deep/more.bin", 1000);
    CountInASession();
    *historyNow += 7 * kDay;
    tree.File("data/big/deep/most.bin", 24);

    auto w = Open();
    RunOn(*w, root);
    EXPECT_EQ(Shown(*w)[0], "big||+24.00 Bytes since 8 Dec 2026, 7 days ago");

    Item(*w, "actCompareWith")->trigger();
    auto *dialog = w->findChild<QInputDialog *>("CompareWithDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->comboBoxItems(),
              (QStringList{"The last count", "8 Dec 2026, 12:00", "3 Dec 2026, 12:00"}));
    dialog->setTextValue("3 Dec 2026, 12:00");
    dialog->accept();
    w->BarGraph1->LayoutBars();
    EXPECT_EQ(Lines(w->BarGraph1->Title()).back(), "Compared with the count of 3 Dec 2026");
    EXPECT_EQ(Shown(*w)[0], "big|  +1.00 Kb|+1.00 Kb since 3 Dec 2026, 12 days ago");
    // The choice holds for this folder only.
    RunOn(*w, tree.Path("data/big"));
    EXPECT_EQ(Lines(w->BarGraph1->Title()).back(), "Compared with the count of 8 Dec 2026");

    // Forget History asks first.
    const std::string file = w->CountHistory->File();
    ASSERT_TRUE(std::filesystem::exists(file));
    Item(*w, "actForgetHistory")->trigger();
    auto *question = w->findChild<QMessageBox *>("ForgetHistoryQuestion");
    ASSERT_NE(question, nullptr);
    question->button(QMessageBox::Cancel)->click();
    EXPECT_TRUE(std::filesystem::exists(file));
    Item(*w, "actForgetHistory")->trigger();
    question = w->findChild<QMessageBox *>("ForgetHistoryQuestion");
    ASSERT_NE(question, nullptr);
    question->button(QMessageBox::Yes)->click();
    EXPECT_FALSE(std::filesystem::exists(file));
    w->BarGraph1->LayoutBars();
    EXPECT_EQ(Lines(w->BarGraph1->Title()).back(), "No earlier count to compare with");
}

TEST_F(HistoryWindowTest, RecordingCanBeTurnedOff)
{
    auto w = Open();
    Item(*w, "actKeepHistory")->trigger();
    EXPECT_FALSE(w->CountHistory->Recording());
    RunOn(*w, root);
    w->CountHistory->WaitIdle();
    EXPECT_FALSE(std::filesystem::exists(w->CountHistory->File()));
    w.reset();
    EXPECT_FALSE(Item(*Open(), "actKeepHistory")->isChecked());
}

TEST_F(HistoryWindowTest, AHistoryThatCannotBeKeptIsSaidOnceAndTheBarsAreAsEver)
{
    tree.File("state", 1); // where the history's folder should be
    auto w = Open();
    RunOn(*w, root);
    const std::vector<std::string> labels = BarLabels(*w);
    EXPECT_EQ(labels.size(), 4u);
    w->CountHistory->WaitIdle();
    ASSERT_TRUE(WaitFor([&] { return w->lblHistoryMessage->isVisible(); }));
    EXPECT_TRUE(w->lblHistoryMessage->text().startsWith("Count history not saved: ")) << w->lblHistoryMessage->text().toStdString();

    tree.File("data/small/c.txt", 1);
    w->tbtnRefresh->click();
    w->CountHistory->WaitIdle();
    QTest::qWait(50);
    EXPECT_FALSE(w->lblHistoryMessage->isVisible()); // once
    EXPECT_EQ(BarLabels(*w).size(), 4u);
    ExpectIdle(*w);
}

TEST_F(HistoryWindowTest, AfterRefreshTheHintSaysTheChangeOnce)
{
    auto w = Open();
    RunOn(*w, root);
    *historyNow += kDay;
    tree.File("data/big/deep/more.bin", 2048);
    w->tbtnRefresh->click();
    w->BarGraph1->LayoutBars();
    const std::string hint = BarNamed(*w, "big")->Hint().toStdString();
    EXPECT_EQ(hint.substr(hint.find('\n', hint.find('\n') + 1) + 1), "+2.00 Kb since the last count") << hint;
    // Elsewhere and back: the change since the count of yesterday.
    RunOn(*w, tree.Path("data/big"));
    RunOn(*w, root);
    const std::string back = BarNamed(*w, "big")->Hint().toStdString();
    EXPECT_EQ(back.substr(back.rfind('\n') + 1), "+2.00 Kb since 3 Dec 2026, yesterday") << back;
}

// A window at the process's thread limit makes its counts ready on its own
// thread: the bars come as ever, and a later session compares with them.
TEST_F(HistoryWindowTest, WithoutAThreadForTheHistoryTheCountsAreKeptAllTheSame)
{
    int refused = 0;
    historyThreads = [&](std::function<void()>) -> std::thread {
        ++refused;
        throw std::system_error(EAGAIN, std::generic_category(), "thread");
    };
    CountInASession();
    EXPECT_EQ(refused, 1);
    ChangeTheTree();
    *historyNow += 12 * kDay;

    auto w = Open();
    RunOn(*w, root);
    EXPECT_EQ(Sorted(Shown(*w)), Sorted({
                                     "big||+1.00 Mb since 3 Dec 2026, 12 days ago",
                                     "new||new since 3 Dec 2026, 12 days ago",
                                     "2 files||unchanged since 3 Dec 2026, 12 days ago",
                                     "small||-100.00 Bytes since 3 Dec 2026, 12 days ago",
                                     "empty||unchanged since 3 Dec 2026, 12 days ago",
                                 }));
}

// The next run (Alt+Up, then Refresh) or the window's close may come while
// a run's counts are still being made ready: they are made from the cache
// as the run left it, one run's after another's, and the close waits for
// them, so that every count is kept whole.
TEST_F(HistoryWindowTest, WhatComesWhileTheCountsAreMadeReadyWaitsForThem)
{
    tree.File("data/big/deep/c.bin", 700);
    historyThreads = [](std::function<void()> record) {
        return std::thread([record = std::move(record)] {
            // Long enough for the window to go on before the counts are ready.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            record();
        });
    };
    std::string file;
    TCountTime upAt = 0;
    {
        auto w = Open();
        file = w->CountHistory->File();
        RunOn(*w, tree.Path("data/big"));
        *historyNow += 60;
        upAt = *historyNow;
        QTest::keyClick(w.get(), Qt::Key_Up, Qt::AltModifier);
        ASSERT_EQ(w->WorkingPath, root);
        w->CountHistory->SetShowChanges(true);
        *historyNow += 60;
        QTest::keyClick(w.get(), Qt::Key_F5);
        // Closed with the last run's counts still to come.
    }
    RunDeferredDeletes();
    THistoryDatabase reader(file);
    for (const auto &[folder, total] : OracleTotals(root)) {
        const std::optional<TCountRow> row = reader.FolderTotal(folder, "*", TMeasure::FileSize, upAt);
        ASSERT_TRUE(row) << folder;
        EXPECT_EQ(row->Total, total) << folder;
    }
}

} // namespace
