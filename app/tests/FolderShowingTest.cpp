// Every command that shows a folder in the file manager goes through
// ShowFolder or ShowItem (the file manager on the session bus, or a handler
// of folders that is not Dirspan), never through the desktop's opener of
// addresses, which may hand a folder to Dirspan itself.
#include "MainWindowFixture.h"

#include "FilesPage.h"
#include "FolderActions.h"
#include "FolderShower.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <ostream>

// For the failure messages.
static void PrintTo(TShowKind kind, std::ostream *out)
{
    *out << (kind == TShowKind::Folder ? "Folder" : "Item");
}

namespace {

using TShown = std::pair<TShowKind, std::string>;

// Each test puts a ScopedFolderShower in place of the desktop's, runs the same four commands
// through ShowEverywhere, then checks what the shower was asked and what the window says.
class FolderShowingTest : public MainWindowTest {
protected:
    // Every way the window has to show a folder, in turn.
    void ShowEverywhere(TfrmDirspan &w)
    {
        // Needs a run on a folder with loose files first, or there is no "files" bar to press. A
        // failed ASSERT leaves only this function: the calling test still goes on to its own
        // checks.
        QTest::mouseClick(w.tbtnExplore, Qt::LeftButton);
        PressBar(BarNamed(w, "files"), Qt::LeftButton);

        TFolderActions::TTarget small;
        small.Path = tree.Path("data/small");
        w.Actions->ShowMenu(small, w.mapToGlobal(QPoint(10, 10)));
        ASSERT_NE(w.Actions->OpenMenu(), nullptr);
        QAction *openInFileManager = w.Actions->OpenMenu()->findChild<QAction *>("actOpenInFileManager");
        ASSERT_NE(openInFileManager, nullptr);
        w.Actions->OpenMenu()->close();
        // The closed menu is deleted later, not at once, so its action can still be triggered
        // here. The deferred delete must come after the trigger, or the pointer would dangle.
        openInFileManager->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        TFilesPage &page = *w.FilesPage;
        page.Pages->setCurrentIndex(TFilesPage::FilesPageIndex);
        ASSERT_EQ(page.FileRows->item(1, 2)->text().toStdString(), "b.txt");
        // visualRect() answers in the viewport's coordinates, so the event is sent to the viewport
        // and its global position is mapped from there, not from the table.
        const QRect cell = page.tblFiles->visualRect(page.FileRows->index(1, 2));
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                page.tblFiles->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(page.tblFiles->viewport(), &event);
        ASSERT_NE(page.OpenMenu(), nullptr);
        QAction *containing = page.OpenMenu()->findChild<QAction *>("actOpenContainingFolder");
        ASSERT_NE(containing, nullptr);
        page.OpenMenu()->close();
        containing->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(FolderShowingTest, ExploreTheLooseFilesBarTheFolderMenuAndTheFilesPageShowFolders)
{
    auto w = Open();
    RunOn(*w, root);
    std::vector<TShown> shown;
    {
        ScopedFolderShower recorder([&](TShowKind kind, const std::string &path) {
            shown.emplace_back(kind, path);
            return true;
        });
        ShowEverywhere(*w);
    }
    // In the order ShowEverywhere runs the commands. The second root comes from the loose-files
    // bar, whose own data is "*" and the folder: the star must be gone by the time the path is
    // shown.
    const std::vector<TShown> expected{
        {TShowKind::Folder, root},
        {TShowKind::Folder, root},
        {TShowKind::Folder, tree.Path("data/small")},
        {TShowKind::Item, tree.Path("data/small/b.txt")}, // the file, selected in its folder
    };
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(opened.empty()) << "a folder went to the opener of addresses";
    EXPECT_TRUE(reports.empty());
}

TEST_F(FolderShowingTest, WhenNothingCanShowAFolderTheWindowSaysSo)
{
    auto w = Open();
    RunOn(*w, root);
    int asked = 0;
    // Returning false means that nothing could show the folder. One refusal must not stop the
    // later commands from asking, hence four calls.
    ScopedFolderShower nothing([&](TShowKind, const std::string &) {
        ++asked;
        return false;
    });
    ShowEverywhere(*w);
    EXPECT_EQ(asked, 4);
    // The files page tells of the failure in its own label, after the file's name, so only the
    // other three commands leave a box.
    EXPECT_EQ(w->FilesPage->lblFiles->text().toStdString(), "b.txt: There is no application to open folders with.");
    std::vector<std::string> said;
    for (QMessageBox *box : w->findChildren<QMessageBox *>("NoFileManagerMessage")) {
        EXPECT_EQ(box->text(), "There is no application to open folders with.");
        said.push_back(box->informativeText().toStdString());
        box->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The boxes are compared without regard to their order. Sorted, root comes twice and then
    // data/small, since a path sorts before the longer ones that begin with it.
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{root, root, tree.Path("data/small")}));
    EXPECT_TRUE(reports.empty());
}

} // namespace
