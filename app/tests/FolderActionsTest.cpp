// The context menu of folders and bars and what its items do, with the
// faults other disk-usage tools have had: a menu outliving a refresh, a key
// pressed into a confirmation, the focus moving under an open menu, a
// folder renamed between the menu and the action.
#include "FolderActionsFixture.h"

#include "AnalysisCount.h"
#include "FolderActions.h"
#include "TerminalLauncher.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace {

const std::vector<std::string> kFolderItems = {"Analyse", "Open in File Manager", "Open Terminal Here", "Copy Path",
                                               "-", "Move to Trash", "Delete Permanently\u2026"};
const std::vector<std::string> kLooseItems = {"Open in File Manager", "Open Terminal Here", "Copy Path"};

TEST_F(FolderActionsTest, MenusOnTreeFoldersAndOnTheFocusedBar)
{
    auto w = OpenOnData();
    // A right click on a folder of the tree.
    w->ShellTreeView1->SetPath(tree.Path("data/small"));
    const QRect row = w->ShellTreeView1->visualRect(w->ShellTreeView1->currentIndex());
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, row.center(),
                                 w->ShellTreeView1->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(w->ShellTreeView1->viewport(), &rightClick);
    EXPECT_EQ(MenuItems(*w), kFolderItems);
    w->Actions->OpenMenu()->close();
    QCoreApplication::processEvents();

    // The Menu key and Shift+F10 in the tree, then on a bar and on the
    // loose-files bar.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
        w->ShellTreeView1->setFocus();
        Press(key, modifiers);
        EXPECT_EQ(MenuItems(*w), kFolderItems);
        w->Actions->OpenMenu()->close();
        FocusBar(*w, "big");
        Press(key, modifiers);
        EXPECT_EQ(MenuItems(*w), kFolderItems);
        w->Actions->OpenMenu()->close();
        FocusBar(*w, "2 files");
        Press(key, modifiers);
        EXPECT_EQ(MenuItems(*w), kLooseItems);
        w->Actions->OpenMenu()->close();
        QCoreApplication::processEvents();
    }

    // A right press on a bar opens the same menu for that bar, which the
    // keys then act on, and stays in the folder.
    const std::string before = w->WorkingPath;
    PressBar(BarNamed(*w, "small"), Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->WorkingPath, before);
    ASSERT_NE(w->Actions->OpenMenu(), nullptr);
    EXPECT_EQ(MenuItems(*w), kFolderItems);
    EXPECT_EQ(w->BarGraph1->CurrentBar(), BarNamed(*w, "small"));
    w->Actions->OpenMenu()->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->Actions->OpenMenu(), nullptr);
    PressBar(BarNamed(*w, "2 files"), Qt::RightButton);
    EXPECT_EQ(MenuItems(*w), kLooseItems);
    w->Actions->OpenMenu()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->WorkingPath, before);
}

TEST_F(FolderActionsTest, TrashFromTheMenuUpdatesTheBarsAndUndoPutsItBack)
{
    auto w = OpenOnData();
    FocusBar(*w, "big");
    Press(Qt::Key_Menu);
    const std::uint64_t listed = w->Engine.FoldersListed();
    Choose(MenuItem(*w, "actMoveToTrash"));

    EXPECT_FALSE(Exists(tree.Path("data/big")));
    EXPECT_TRUE(Exists(Trash() + "/files/big/deep/a.bin"));
    EXPECT_EQ(ReadFile(Trash() + "/info/big.trashinfo").substr(0, 19), "[Trash Info]\nPath=/");
    EXPECT_EQ(Bars(*w), FreshBars(root));
    EXPECT_EQ(BarNamed(*w, "big"), nullptr);
    // Nothing deeper than the working folder's own subfolders was listed
    // again (a run records the totals below its subfolders, not theirs).
    EXPECT_LE(w->Engine.FoldersListed() - listed, 3u);
    ASSERT_TRUE(w->Actions->Note()->isVisible());
    EXPECT_EQ(w->Actions->NoteLabel()->text().toStdString(), "Moved \u201Cbig\u201D to the trash.");
    EXPECT_TRUE(w->Actions->UndoButton()->isVisible());

    // Ctrl+Z: back where it was, and in the bars again.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Exists(tree.Path("data/big/deep/a.bin")));
    EXPECT_FALSE(Exists(Trash() + "/info/big.trashinfo"));
    EXPECT_EQ(Bars(*w), FreshBars(root));
    EXPECT_NE(BarNamed(*w, "big"), nullptr);
    EXPECT_FALSE(w->Actions->UndoButton()->isVisible());

    // The Delete key on the tree's folder; Undo refused while something
    // stands in its place.
    w->ShellTreeView1->SetPath(tree.Path("data/small"));
    w->ShellTreeView1->setFocus();
    Press(Qt::Key_Delete);
    EXPECT_FALSE(Exists(tree.Path("data/small")));
    tree.File("data/small/newcomer", 5);
    w->Actions->UndoButton()->click();
    EXPECT_NE(Shown<QMessageBox>("CannotUndoMessage"), nullptr);
    EXPECT_TRUE(Exists(Trash() + "/files/small/b.txt"));
    CloseMessages();
}

TEST_F(FolderActionsTest, TrashInsideTheWorkingFolderFromTheTreeKeepsTheViewRight)
{
    auto w = OpenOnData();
    w->ShellTreeView1->SetPath(tree.Path("data/big/deep"));
    w->ShellTreeView1->setFocus();
    Press(Qt::Key_Delete);
    EXPECT_FALSE(Exists(tree.Path("data/big/deep")));
    EXPECT_EQ(w->WorkingPath, root);
    EXPECT_EQ(Bars(*w), FreshBars(root));
    // The working folder itself: the view goes to the folder that held it.
    RunOn(*w, tree.Path("data/small"));
    w->ShellTreeView1->SetPath(tree.Path("data/small"));
    w->ShellTreeView1->setFocus();
    Press(Qt::Key_Delete);
    EXPECT_EQ(w->WorkingPath, root);
    EXPECT_EQ(Bars(*w), FreshBars(root));
}

// The trash may lie inside a folder that was counted (the home folder holds
// the home trash): what goes there, and comes back from there, moves within
// that folder's total rather than leaving it.
TEST_F(FolderActionsTest, ATrashInsideTheCountedFoldersKeepsTheirTotalsTrueThroughTrashAndUndo)
{
    tree.File("home/.local/share/Trash/files/old.bin", 5);
    auto w = OpenOnData();
    const auto barOf = [&](const std::map<std::string, double> &bars, const char *name) {
        const auto found = bars.find(tree.Path(name));
        return found == bars.end() ? -1.0 : found->second;
    };
    const auto expectTheDisk = [&] {
        // The whole tree, answered from the cache where it can be.
        RunOn(*w, tree.Root());
        const std::map<std::string, double> fresh = FreshBars(tree.Root());
        for (const char *name : {"home", "data"})
            EXPECT_EQ(barOf(Bars(*w), name), barOf(fresh, name)) << name;
    };
    RunOn(*w, tree.Root());
    RunOn(*w, root);
    FocusBar(*w, "big");
    Press(Qt::Key_Delete);
    ASSERT_TRUE(Exists(Trash() + "/files/big/deep/a.bin"));
    {
        SCOPED_TRACE("in the trash");
        expectTheDisk();
    }
    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(Exists(tree.Path("data/big/deep/a.bin")));
    {
        SCOPED_TRACE("back from the trash");
        expectTheDisk();
    }
}

TEST_F(FolderActionsTest, BackToAFolderThatWentToTheTrashSaysItIsGone)
{
    auto w = OpenOnData();
    PressBar(BarNamed(*w, "big"), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->WorkingPath, tree.Path("data/big"));
    w->tbtnBack->click();
    ASSERT_EQ(w->WorkingPath, root);
    // Into big again, and big itself goes to the trash: the view goes to
    // the folder that held it.
    PressBar(BarNamed(*w, "big"), Qt::LeftButton);
    QCoreApplication::processEvents();
    w->ShellTreeView1->SetPath(tree.Path("data/big"));
    w->ShellTreeView1->setFocus();
    Press(Qt::Key_Delete);
    EXPECT_EQ(w->WorkingPath, root);
    EXPECT_EQ(Bars(*w), FreshBars(root));
    // The history still holds root; Back leads there. A history entry of big
    // itself shows the vanished-folder message.
    w->History.push_back(tree.Path("data/big"));
    w->tbtnBack->click();
    EXPECT_EQ(Lines(w->BarGraph1->Title()),
              (std::vector<std::string>{tree.Path("data/big"), "This folder no longer exists"}));
    EXPECT_TRUE(w->BarGraph1->Bars().Count() == 0);
}

TEST_F(FolderActionsTest, ConfirmationNamesWhatGoesAndDefaultsToCancel)
{
    auto w = OpenOnData();
    tree.File("data/big/photo.jpg", 1000);
    // The filter Images, active; the view counts under it.
    w->Filters = {"Images=*.jpg"};
    w->ActiveFilterIndex = 1;
    RunOn(*w, root);
    FocusBar(*w, "big");
    Press(Qt::Key_Delete, Qt::ShiftModifier);
    QMessageBox *dialog = DeleteQuestion(*w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->informativeText().toStdString(),
              tree.Path("data/big") +
                  "\n\nIt holds 2 files, 3.91 Kb.\nThis also deletes 2.93 Kb of files that the filter Images does "
                  "not count.");
    EXPECT_EQ(dialog->defaultButton(), dialog->button(QMessageBox::Cancel));

    // Keys pressed into the dialog: Delete does nothing, Return is Cancel.
    QTest::keyClick(dialog, Qt::Key_Delete);
    QTest::keyClick(dialog, Qt::Key_Delete, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Exists(tree.Path("data/big/deep/a.bin")));
    EXPECT_EQ(w->Actions->OpenConfirmation(), dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->Actions->OpenConfirmation(), nullptr);
    EXPECT_TRUE(Exists(tree.Path("data/big/deep/a.bin")));

    // Asked again and confirmed: gone, and the bars as a fresh walk's.
    FocusBar(*w, "big");
    Press(Qt::Key_Delete, Qt::ShiftModifier);
    dialog = DeleteQuestion(*w);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton *>("btnDeletePermanently")->click();
    QCoreApplication::processEvents();
    WaitForDelete(*w);
    EXPECT_FALSE(Exists(tree.Path("data/big")));
    EXPECT_EQ(Bars(*w), FreshBars(root, "*.jpg"));
    EXPECT_FALSE(Exists(Trash() + "/files/big"));
    EXPECT_EQ(w->Actions->NoteLabel()->text().toStdString(), "Deleted \u201Cbig\u201D permanently.");
}

// The window's Delete keys can fire while a question stands open, when the
// key reaches the window before the dialog is active (a slow start, or a
// window manager that activates late): they must not act behind it.
TEST_F(FolderActionsTest, DeleteKeysDoNothingWhileAQuestionStandsOpen)
{
    auto w = OpenOnData();
    RunOn(*w, root);
    FocusBar(*w, "big");
    Press(Qt::Key_Delete, Qt::ShiftModifier);
    QMessageBox *dialog = DeleteQuestion(*w);
    ASSERT_NE(dialog, nullptr);

    for (QObject *owner : {static_cast<QObject *>(w->BarGraph1), static_cast<QObject *>(w->ShellTreeView1)})
        for (QShortcut *shortcut : owner->findChildren<QShortcut *>())
            if (shortcut->key() == QKeySequence(Qt::Key_Delete) ||
                shortcut->key() == QKeySequence(Qt::SHIFT | Qt::Key_Delete))
                emit shortcut->activated();
    QCoreApplication::processEvents();
    RunDeferredDeletes();
    EXPECT_TRUE(Exists(tree.Path("data/big/deep/a.bin")));
    EXPECT_FALSE(Exists(Trash() + "/files/big"));
    EXPECT_FALSE(w->Actions->Busy());
    EXPECT_EQ(w->Actions->OpenConfirmation(), dialog);
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Exists(tree.Path("data/big/deep/a.bin")));
}

// Root can trash or delete what no user could: each asks first, naming the
// folder, with Cancel the default.
TEST_F(FolderActionsTest, RunAsRootTrashAndDeleteAskFirstNamingTheFolder)
{
    tree.File("data/user-folder/f", 10);
    tree.File("data/root-folder/f", 10);
    for (const bool asRoot : {false, true}) {
        SCOPED_TRACE(asRoot ? "root" : "not root");
        const ScopedRunsAsRoot said(asRoot);
        auto w = OpenOnData();
        const std::string name = asRoot ? "root-folder" : "user-folder";
        const std::string path = tree.Path("data/" + name);
        FocusBar(*w, name);
        Press(Qt::Key_Delete);
        QMessageBox *question = w->Actions->OpenConfirmation();
        if (!asRoot) {
            EXPECT_EQ(question, nullptr);
            EXPECT_FALSE(Exists(path));
        } else {
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->objectName(), "TrashConfirmation");
            EXPECT_EQ(question->text().toStdString(), "Move \u201C" + name + "\u201D to the trash?");
            EXPECT_TRUE(question->informativeText().startsWith(QString::fromStdString(path + "\n\n")));
            EXPECT_TRUE(question->informativeText().contains("runs as root"));
            EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::Cancel));
            // Return keeps the folder; so does Escape, asked from the menu.
            QTest::keyClick(question, Qt::Key_Return);
            RunDeferredDeletes();
            EXPECT_EQ(w->Actions->OpenConfirmation(), nullptr);
            FocusBar(*w, name);
            Press(Qt::Key_Menu);
            Choose(MenuItem(*w, "actMoveToTrash"));
            question = w->Actions->OpenConfirmation();
            ASSERT_NE(question, nullptr);
            QTest::keyClick(question, Qt::Key_Escape);
            RunDeferredDeletes();
            EXPECT_TRUE(Exists(path + "/f"));
            EXPECT_EQ(w->Actions->OpenConfirmation(), nullptr);

            FocusBar(*w, name);
            Press(Qt::Key_Delete);
            question = w->Actions->OpenConfirmation();
            ASSERT_NE(question, nullptr);
            question->findChild<QPushButton *>("btnMoveToTrash")->click();
            QCoreApplication::processEvents();
            RunDeferredDeletes();
            EXPECT_FALSE(Exists(path));
        }
        EXPECT_TRUE(Exists(Trash() + "/files/" + name + "/f"));
        EXPECT_EQ(w->Actions->NoteLabel()->text().toStdString(), "Moved \u201C" + name + "\u201D to the trash.");
        EXPECT_EQ(Bars(*w), FreshBars(root));

        // Delete Permanently always asks; its question names the folder,
        // and says so when the program runs as root.
        FocusBar(*w, "small");
        Press(Qt::Key_Delete, Qt::ShiftModifier);
        question = DeleteQuestion(*w);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text().toStdString(),
                  "Delete \u201Csmall\u201D and everything in it permanently? This cannot be undone.");
        EXPECT_TRUE(question->informativeText().startsWith(QString::fromStdString(tree.Path("data/small") + "\n\n")));
        EXPECT_EQ(question->informativeText().contains("runs as root"), asRoot);
        EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::Cancel));
        QTest::keyClick(question, Qt::Key_Return);
        RunDeferredDeletes();
        EXPECT_TRUE(Exists(tree.Path("data/small/b.txt")));
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(FolderActionsTest, TheMenuActsOnItsFolderWhateverHappensWhileItIsOpen)
{
    auto w = OpenOnData();
    // Refresh while the menu is open: the bars are new, and the focus has
    // moved to another bar.
    FocusBar(*w, "small");
    Press(Qt::Key_Menu);
    QAction *trash = MenuItem(*w, "actMoveToTrash");
    ASSERT_NE(trash, nullptr);
    tree.File("data/empty/now-largest", 50000);
    w->tbtnRefresh->click();
    QCoreApplication::processEvents();
    FocusBar(*w, "empty");
    Choose(trash);
    EXPECT_FALSE(Exists(tree.Path("data/small")));
    EXPECT_TRUE(Exists(tree.Path("data/empty/now-largest")));
    EXPECT_TRUE(Exists(tree.Path("data/big/deep/a.bin")));
    EXPECT_EQ(Bars(*w), FreshBars(root));

    // Renamed between the menu and the action: nothing is done.
    FocusBar(*w, "big");
    Press(Qt::Key_Menu);
    trash = MenuItem(*w, "actMoveToTrash");
    std::filesystem::rename(tree.Path("data/big"), tree.Path("data/renamed"));
    tree.Folder("data/big");
    Choose(trash);
    EXPECT_NE(Shown<QMessageBox>("CannotActMessage"), nullptr);
    EXPECT_TRUE(Exists(tree.Path("data/renamed/deep/a.bin")));
    EXPECT_TRUE(Exists(tree.Path("data/big")));
    EXPECT_FALSE(Exists(Trash() + "/files/big"));
    CloseMessages();
}

TEST_F(FolderActionsTest, NothingDestructiveDuringARun)
{
    auto w = OpenOnData();
    w->Engine.ClearFolderCache();
    std::vector<std::string> itemsDuringRun;
    bool enabled = true;
    w->OnBeforeSubfolder = [&](std::size_t i) {
        if (i != 1)
            return;
        // The bars are disabled; the menu is asked for directly.
        TFolderActions::TTarget target;
        target.Path = tree.Path("data/small");
        target.Captured = CaptureFolderIdentity(target.Path, target.Identity, target.CaptureWhy);
        w->Actions->ShowMenu(target, QPoint(0, 0));
        enabled = MenuItem(*w, "actMoveToTrash")->isEnabled() || MenuItem(*w, "actDeletePermanently")->isEnabled();
        w->Actions->MoveToTrash(target);
        w->Actions->AskDeletePermanently(target);
        w->Actions->OpenMenu()->close();
    };
    RunOn(*w, root);
    w->OnBeforeSubfolder = nullptr;
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(Exists(tree.Path("data/small/b.txt")));
    EXPECT_EQ(w->Actions->OpenConfirmation(), nullptr);
    EXPECT_NE(Shown<QMessageBox>("CannotActMessage"), nullptr);
    CloseMessages();
}

TEST_F(FolderActionsTest, CopyPathKeepsANameThatIsNotUtf8)
{
    auto w = OpenOnData();
    const std::string odd = "caf\xE9 'x'";
    tree.File("data/" + odd + "/f", 10);
    RunOn(*w, root);
    FocusBar(*w, "f\xEF\xBF\xBD 'x'"); // drawn with a replacement character
    Press(Qt::Key_Menu);
    Choose(MenuItem(*w, "actCopyPath"));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 1);
    const QByteArray encoded = data->urls().front().toEncoded();
    EXPECT_EQ(QByteArray::fromPercentEncoding(encoded.mid(7)).toStdString(), tree.Path("data/" + odd));
    EXPECT_EQ(data->text().toStdString(), "$'" + tree.Path("data/") + "caf\\xe9 \\'x\\''");

    FocusBar(*w, "small");
    Press(Qt::Key_Menu);
    Choose(MenuItem(*w, "actCopyPath"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), tree.Path("data/small"));
}

TEST_F(FolderActionsTest, TerminalAndFileManagerThroughTheirSeams)
{
    auto w = OpenOnData();
    std::vector<std::pair<std::string, std::string>> started;
    const ScopedTerminalStarter starter([&](const std::string &program, const std::string &folder, std::string &) {
        started.emplace_back(program, folder);
        return true;
    });
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char *oldTerminal = std::getenv("TERMINAL");
    const std::string oldTerminalValue = oldTerminal ? oldTerminal : "";
    tree.File("bin/x-terminal-emulator", 10);
    ::chmod(tree.Path("bin/x-terminal-emulator").c_str(), 0755);
    tree.Folder("nothing");
    ::setenv("PATH", tree.Path("bin").c_str(), 1);
    ::unsetenv("TERMINAL");

    FocusBar(*w, "small");
    Press(Qt::Key_Menu);
    Choose(MenuItem(*w, "actOpenTerminal"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::make_pair(tree.Path("bin/x-terminal-emulator"), tree.Path("data/small")));

    // The loose-files bar opens its folder.
    FocusBar(*w, "2 files");
    Press(Qt::Key_Menu);
    Choose(MenuItem(*w, "actOpenInFileManager"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), root);

    // No terminal anywhere: said so.
    ::setenv("PATH", tree.Path("nothing").c_str(), 1);
    FocusBar(*w, "small");
    Press(Qt::Key_Menu);
    Choose(MenuItem(*w, "actOpenTerminal"));
    EXPECT_EQ(started.size(), 1u);
    EXPECT_NE(Shown<QMessageBox>("NoTerminalMessage"), nullptr);
    CloseMessages();
    // $TERMINAL last.
    ::setenv("TERMINAL", tree.Path("bin/x-terminal-emulator").c_str(), 1);
    EXPECT_EQ(FindTerminal(), tree.Path("bin/x-terminal-emulator"));

    ::setenv("PATH", oldPath.c_str(), 1);
    if (oldTerminal)
        ::setenv("TERMINAL", oldTerminalValue.c_str(), 1);
    else
        ::unsetenv("TERMINAL");
}

} // namespace

namespace {

// The real starter, with a stand-in for a terminal that writes where it
// was started.
TEST(TerminalLauncher, StartsTheProgramDetachedInTheFolder)
{
    TempTree tree;
    const std::string folder = tree.Path("caf\xE9 folder");
    tree.Folder("caf\xE9 folder");
    WriteFile(tree.Path("term"), "#!/bin/sh\npwd -P > \"$DIRSPAN_TEST_TERMINAL_OUT.part\"\n"
                                 "mv \"$DIRSPAN_TEST_TERMINAL_OUT.part\" \"$DIRSPAN_TEST_TERMINAL_OUT\"\n");
    ::chmod(tree.Path("term").c_str(), 0755);
    ::setenv("DIRSPAN_TEST_TERMINAL_OUT", tree.Path("out").c_str(), 1);
    std::string error;
    ASSERT_TRUE(StartDetachedIn(tree.Path("term"), folder, error)) << error;
    EXPECT_TRUE(WaitFor([&] { return Exists(tree.Path("out")); }));
    EXPECT_EQ(ReadFile(tree.Path("out")), folder + "\n");
    ::unsetenv("DIRSPAN_TEST_TERMINAL_OUT");

    EXPECT_FALSE(StartDetachedIn(tree.Path("term"), tree.Path("no such folder"), error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(StartDetachedIn(tree.Path("missing-program"), folder, error));
}

} // namespace
