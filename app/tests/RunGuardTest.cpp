// Commands reached while the window is busy, by a way that does not pass
// through a greyed control (a signal, a menu item, a key whose button is
// still on): a count under way, or a delete counting what a folder holds.
// Each is refused whole, before it changes the folder, the history, the
// filter or the cache, and none starts a second run.
#include "FolderActionsFixture.h"
#include "EntryGate.h"

#include "FilesPage.h"

#include <QMenu>
#include <QStandardItemModel>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

class RunGuardTest : public FolderActionsTest {
public:
    // To the widget that has the keyboard, or to the window when none has
    // it: a count greys the widget that had it.
    void Key(TfrmDirspan &w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Activate();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }

    static QAction *FilterItem(const TfrmDirspan &w, const char *name)
    {
        for (QAction *item : FilterMenuItems(w))
            if (item->objectName() == name)
                return item;
        return nullptr;
    }

protected:
    RunGuardTest()
    {
        WriteFile(tree.Path("config/DirspanFilters.txt"), "Texts=*.txt\r\nBinaries=*.bin\r\n");
        tree.File("data/many/d/f1", 10);
        tree.File("data/many/d/f2", 10);
    }

    // A run of root again: its hints say nothing of a last count unless a
    // Refresh asked for it.
    bool NextRunComparesWithLastCount(TfrmDirspan &w)
    {
        RunOn(w, root);
        for (const TBar *bar : w.BarGraph1->Bars())
            if (bar->Hint().contains("since the last count"))
                return true;
        return false;
    }

    // The window on data, with data/small to go back to, as a user who came
    // from there would have it.
    std::unique_ptr<TfrmDirspan> OpenWithHistory()
    {
        auto w = OpenOnData();
        w->History = {tree.Path("data/small")};
        w->tbtnBack->setEnabled(true);
        w->Forward.clear();
        return w;
    }

    void ExpectUnchanged(const TfrmDirspan &w)
    {
        EXPECT_EQ(w.WorkingPath, root);
        EXPECT_EQ(w.History, std::vector<std::string>{tree.Path("data/small")});
        EXPECT_TRUE(w.Forward.empty());
        EXPECT_EQ(w.ActiveFilterIndex, 0);
        EXPECT_EQ(w.Measure, TMeasure::FileSize);
        EXPECT_EQ(w.RunControl().State(), TRunState::Idle);
    }
};

struct GuardCase {
    const char *what;
    std::function<void(RunGuardTest &, TfrmDirspan &)> act;
};

// The ways in that a greyed tool bar does not close.
std::vector<GuardCase> Cases()
{
    return {
        {"Back's clicked signal", [](RunGuardTest &, TfrmDirspan &w) { emit w.tbtnBack->clicked(); }},
        {"a folder of Back's list",
         [](RunGuardTest &, TfrmDirspan &w) {
             emit w.pmnuHistory->aboutToShow();
             ASSERT_FALSE(w.pmnuHistory->actions().isEmpty());
             w.pmnuHistory->actions().front()->trigger();
         }},
        {"Refresh's clicked signal", [](RunGuardTest &, TfrmDirspan &w) { emit w.tbtnRefresh->clicked(); }},
        {"a filter of the filter menu",
         [](RunGuardTest &, TfrmDirspan &w) { FilterMenuItems(w)[1]->trigger(); }},
        {"Size on Disk in the filter menu",
         [](RunGuardTest &, TfrmDirspan &w) {
             QAction *item = RunGuardTest::FilterItem(w, "actSizeOnDisk");
             ASSERT_NE(item, nullptr);
             item->trigger();
         }},
        {"Alt+Up", [](RunGuardTest &t, TfrmDirspan &w) { t.Key(w, Qt::Key_Up, Qt::AltModifier); }},
        {"Alt+Left", [](RunGuardTest &t, TfrmDirspan &w) { t.Key(w, Qt::Key_Left, Qt::AltModifier); }},
        {"F5", [](RunGuardTest &t, TfrmDirspan &w) { t.Key(w, Qt::Key_F5); }},
    };
}

TEST_F(RunGuardTest, CommandsDuringACountChangeNothingAndStartNoRun)
{
    for (const GuardCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        auto w = OpenWithHistory();
        ASSERT_EQ(w->BarGraph1->Bars().Count(), 5);
        int started = 0; // a second run would measure its first subfolder again
        TRunState during = TRunState::Idle;
        w->OnBeforeSubfolder = [&](std::size_t i) {
            if (i == 0)
                ++started;
            if (i == 1 && started == 1) {
                during = w->RunControl().State();
                c.act(*this, *w);
            }
        };
        RunOn(*w, root);
        w->OnBeforeSubfolder = nullptr;
        QCoreApplication::processEvents();
        RunDeferredDeletes();

        EXPECT_EQ(during, TRunState::Counting);
        EXPECT_EQ(started, 1);
        ExpectUnchanged(*w);
        EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), root);
        EXPECT_NE(w->BarGraph1->Title().last(), "Cancelled");
        ExpectIdle(*w);
        // What was counted stays cached, and the next count is no Refresh.
        EXPECT_FALSE(NextRunComparesWithLastCount(*w));
        EXPECT_TRUE(reports.empty());
    }
}

// Before its progress dialog shows, a delete leaves the window's controls
// as they were: they must refuse all the same.
TEST_F(RunGuardTest, CommandsWhileADeleteCountsChangeNothingAndStartNoRun)
{
    for (const GuardCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        auto w = OpenWithHistory();
        auto gate = std::make_shared<TEntryGate>();
        w->Actions->BeforeEntry = [gate] { gate->Pass(); };
        w->BarGraph1->Title() = QStringList{"before"}; // a run writes it anew
        FocusBar(*w, "many");
        Press(Qt::Key_Delete, Qt::ShiftModifier);
        ASSERT_TRUE(w->Actions->Busy());
        EXPECT_EQ(w->RunControl().State(), TRunState::ActingOnFiles);
        // Where the user left it.
        EXPECT_TRUE(w->ToolBar1->isEnabled());
        c.act(*this, *w);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->BarGraph1->Title().first(), "before");
        gate->Release();
        QMessageBox *question = DeleteQuestion(*w);
        ASSERT_NE(question, nullptr);
        question->reject();
        RunDeferredDeletes();
        w->Actions->BeforeEntry = nullptr;

        ExpectUnchanged(*w);
        EXPECT_TRUE(Exists(tree.Path("data/many/d/f1")));
        EXPECT_FALSE(NextRunComparesWithLastCount(*w));
        EXPECT_TRUE(reports.empty());
    }
}

// The folder a count was asked for is the one it shows, whatever moves the
// working folder while it lets the window answer.
TEST_F(RunGuardTest, ACountKeepsItsFolderWhenTheWorkingFolderMoves)
{
    auto w = OpenOnData();
    w->OnBeforeSubfolder = [&](std::size_t i) {
        if (i == 1)
            w->WorkingPath = tree.Path("data/big");
    };
    RunOn(*w, root);
    w->OnBeforeSubfolder = nullptr;
    const TBar *big = BarNamed(*w, "big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->StringData(), tree.Path("data/big"));
    EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), root);
    // What the count saw after the move is the folder's too: its loose
    // files and its largest files.
    const TBar *loose = nullptr;
    for (const TBar *bar : w->BarGraph1->Bars())
        if (bar->Obj() == TfrmDirspan::LooseFilesBarMark())
            loose = bar;
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->StringData(), "*" + root);
    ASSERT_GT(w->FilesPage->FileRows->rowCount(), 0);
    for (int row = 0; row < w->FilesPage->FileRows->rowCount(); ++row)
        EXPECT_TRUE(w->FilesPage->FilePath(row).starts_with(root + "/")) << w->FilesPage->FilePath(row);
}

} // namespace
