// The window over a saved scan: opened from the command line, a drop or
// Open Scan…, its folders in the folder pane, the bars, filters, Back and
// keys as on a disk, the commands that act on the disk off, Close Scan back
// to the disk as it was, and Save Scan… writing what a walk finds.
#include "MainWindowFixture.h"

#include "FilesPage.h"
#include "FolderActions.h"
#include "ScanReader.h"
#include "ScanTreeModel.h"

#include <QDropEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <filesystem>

namespace {

// The fixture tree of MainWindowTest as a scan taken on another machine: the
// same names and file sizes, each file in one 4096-byte block.
std::string ScanText(const std::string &rootName)
{
    return "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1796299200,\"hostname\":\"server1\"},\n"
           "[{\"name\":\"" + rootName + "\"},\n"
           " [{\"name\":\"big\"},[{\"name\":\"deep\"},{\"name\":\"a.bin\",\"asize\":3000,\"dsize\":4096}]],\n"
           " [{\"name\":\"small\"},{\"name\":\"b.txt\",\"asize\":100,\"dsize\":4096}],\n"
           " [{\"name\":\"empty\"}],\n"
           " {\"name\":\"loose1.txt\",\"asize\":10,\"dsize\":4096},\n"
           " {\"name\":\"loose2.bin\",\"asize\":20,\"dsize\":4096}\n"
           "]]\n";
}

class ScanWindowTest : public MainWindowTest {
protected:
    ScanWindowTest()
    {
        WriteFile(tree.Path("config/DirspanFilters.txt"), "Texts=*.txt\r\nBinaries=*.bin\r\n");
        scanFile = tree.Path("scans/server1.json");
        tree.Folder("scans");
        WriteFile(scanFile, ScanText("/srv/data"));
    }

    std::unique_ptr<TfrmDirspan> OpenScanWindow()
    {
        auto w = Open({scanFile});
        EXPECT_TRUE(WaitFor([&] { return w->Scan && w->BarGraph1->Bars().Count() > 0; }));
        w->BarGraph1->LayoutBars();
        return w;
    }

    static std::string Current(const TfrmDirspan &w)
    {
        auto *model = static_cast<TScanTreeModel *>(w.ScanTreeView1->model());
        return model->PathOf(w.ScanTreeView1->currentIndex());
    }

    static bool Drop(TfrmDirspan &w, const std::string &path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        QDropEvent dropped(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &dropped);
        return dropped.isAccepted();
    }

    void ChooseFilter(TfrmDirspan &w, const QString &caption)
    {
        for (QAction *item : FilterMenuItems(w))
            if (item->text().remove("[x] ") == caption) {
                item->trigger();
                QCoreApplication::processEvents();
                w.BarGraph1->LayoutBars();
                return;
            }
        ADD_FAILURE() << "no filter " << caption.toStdString();
    }

    std::string scanFile;
};

TEST_F(ScanWindowTest, AScanOnTheCommandLineShowsItsRootAsAWalkWould)
{
    // The disk's own count of the same names and sizes, for the labels.
    std::vector<std::string> diskLabels;
    {
        auto disk = Open();
        RunOn(*disk, root);
        diskLabels = BarLabels(*disk);
    }
    auto w = OpenScanWindow();
    EXPECT_EQ(w->WorkingPath, "/srv/data");
    const std::vector<std::string> title = Lines(w->BarGraph1->Title());
    ASSERT_EQ(title.size(), 4u);
    EXPECT_EQ(title[0], "/srv/data");
    EXPECT_TRUE(title[1].starts_with("Scan of server1 taken 3 Dec 2026 ")) << title[1];
    EXPECT_EQ(title[2], "Filter: All files");
    EXPECT_EQ(title[3], "Total Size: 3.06 Kb");
    EXPECT_EQ(BarLabels(*w), diskLabels);

    // The scan's folders in the tree's place, under a root named after the file.
    EXPECT_TRUE(w->ScanTreeView1->isVisible());
    EXPECT_FALSE(w->ShellTreeView1->isVisible());
    auto *model = static_cast<TScanTreeModel *>(w->ScanTreeView1->model());
    EXPECT_TRUE(model->data(model->RootIndex()).toString().startsWith("server1.json \u2014 3 Dec 2026 "));
    EXPECT_EQ(Current(*w), "/srv/data");
    EXPECT_EQ(model->rowCount(model->RootIndex()), 3);
    EXPECT_EQ(model->data(model->CloseIndex()).toString(), "Close Scan");
    EXPECT_FALSE(w->tbtnBack->isEnabled());
    ExpectIdle(*w);
}

TEST_F(ScanWindowTest, BarsTreeBackAndKeysMoveThroughTheScan)
{
    auto w = OpenScanWindow();
    ClickBar(BarNamed(*w, "big"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->WorkingPath, "/srv/data/big");
    EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), "/srv/data/big");
    EXPECT_EQ(BarLabels(*w).size(), 1u);
    EXPECT_NE(BarNamed(*w, "deep"), nullptr);
    EXPECT_EQ(Current(*w), "/srv/data/big");
    EXPECT_EQ(w->History, std::vector<std::string>{"/srv/data"});

    // Back, Forward and up to the parent, by their keys.
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(w->WorkingPath, "/srv/data");
    QTest::keyClick(w.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(w->WorkingPath, "/srv/data/big");
    QTest::keyClick(w.get(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(w->WorkingPath, "/srv/data");
    // Above the scan's root there is nothing of it.
    QTest::keyClick(w.get(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(w->WorkingPath, "/srv/data");

    // A double-click in the scan's tree.
    auto *model = static_cast<TScanTreeModel *>(w->ScanTreeView1->model());
    const QModelIndex small = model->IndexOfFolder("/srv/data/small");
    ASSERT_TRUE(small.isValid());
    w->ScanTreeView1->setCurrentIndex(small);
    emit w->ScanTreeView1->doubleClicked(small);
    EXPECT_EQ(w->WorkingPath, "/srv/data/small");
    EXPECT_EQ(Lines(w->BarGraph1->Title())[3], "Total Size: 100.00 Bytes");

    // Tab goes from the scan's tree to the bars.
    w->ScanTreeView1->setFocus();
    QTest::keyClick(w->ScanTreeView1, Qt::Key_Tab);
    ASSERT_NE(w->BarGraph1->FocusedBar(), nullptr);

    // A folder the scan does not hold is said to be missing, not walked.
    RunOn(*w, "/srv/data/nothing");
    EXPECT_EQ(Lines(w->BarGraph1->Title()),
              (std::vector<std::string>{"/srv/data/nothing", "This folder is not in the scan"}));
}

TEST_F(ScanWindowTest, FiltersAndSizeOnDiskCountTheScan)
{
    auto w = OpenScanWindow();
    ChooseFilter(*w, "Binaries");
    EXPECT_EQ(Lines(w->BarGraph1->Title())[2], "Filter: Binaries");
    EXPECT_EQ(Lines(w->BarGraph1->Title())[3], "Total Size: 2.95 Kb");
    EXPECT_EQ(BarLabels(*w).front().substr(0, 10), "2.93 Kb   ");
    EXPECT_NE(BarNamed(*w, "1 files"), nullptr);

    ChooseFilter(*w, "All Files");
    ChooseFilter(*w, "Size on Disk");
    // Each of the four files takes one block; the folders' own blocks are
    // not in this scan.
    EXPECT_EQ(Lines(w->BarGraph1->Title())[3].substr(0, 20), "Total Size: 16.00 Kb");
    EXPECT_TRUE(BarNamed(*w, "2 files")->BarLabel().startsWith("8.00 Kb"));
}

TEST_F(ScanWindowTest, CommandsOnTheDiskAreOffForAScan)
{
    // A scan of the fixture's own folder: every path in it exists here too,
    // and none of it may be touched.
    WriteFile(scanFile, ScanText(root));
    auto w = OpenScanWindow();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->Actions->Places.Home = tree.Path("home");
    w->Actions->Places.DataHome = tree.Path("home/.local/share");
    EXPECT_FALSE(w->tbtnExplore->isEnabled());
    EXPECT_FALSE(w->tbtnRefresh->isEnabled());
    EXPECT_EQ(w->tbtnExplore->toolTip(), "This is a saved scan");
    EXPECT_EQ(w->tbtnRefresh->toolTip(), "This is a saved scan");
    // The files page lists nothing, and offers no walk of this disk's folder
    // of the same name.
    EXPECT_EQ(w->FilesPage->FileRows->rowCount(), 0);
    EXPECT_TRUE(w->FilesPage->lblFiles->text().startsWith("A saved scan lists no files"));
    EXPECT_TRUE(w->FilesPage->btnCountFiles->isHidden());

    // The bar's menu: Analyse and Copy Path only.
    const auto press = [&](const std::string &bar, Qt::Key key) {
        if (!QApplication::activeWindow()) {
            QApplication::setActiveWindow(w.get());
            QCoreApplication::processEvents();
        }
        w->BarGraph1->FocusBar(w->BarGraph1->Bars().IndexOf(BarNamed(*w, bar)));
        QCoreApplication::processEvents();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w->focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    };
    press("big", Qt::Key_Menu);
    QMenu *menu = w->Actions->OpenMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> enabled, off;
    for (QAction *item : menu->actions())
        if (!item->isSeparator())
            (item->isEnabled() ? enabled : off).push_back(item->text().toStdString());
    EXPECT_EQ(enabled, (std::vector<std::string>{"Analyse", "Copy Path"}));
    EXPECT_EQ(off, (std::vector<std::string>{"Open in File Manager", "Open Terminal Here", "Move to Trash",
                                             "Delete Permanently\u2026", "This is a saved scan"}));
    menu->close();
    QCoreApplication::processEvents();

    // Delete on the bar says why, and leaves the folder where it is.
    press("big", Qt::Key_Delete);
    auto *why = w->findChild<QMessageBox *>("CannotActMessage");
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->text().startsWith("This is a saved scan"));
    why->close();
    EXPECT_TRUE(Exists(tree.Path("data/big/deep/a.bin")));

    // The loose files' bar opens no file manager.
    ClickBar(BarNamed(*w, "2 files"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.empty());
    EXPECT_NE(w->findChild<QMessageBox *>("SavedScanMessage"), nullptr);
    EXPECT_EQ(w->WorkingPath, root);
}

TEST_F(ScanWindowTest, ClosingTheScanReturnsToTheDiskAsItWasLeft)
{
    auto w = Open();
    RunOn(*w, root);
    RunOn(*w, tree.Path("data/big"));
    w->History = {root};
    const std::vector<std::string> diskLabels = BarLabels(*w);

    w->OpenScan(scanFile);
    ASSERT_NE(w->Scan, nullptr);
    ClickBar(BarNamed(*w, "small"), Qt::LeftButton);
    EXPECT_EQ(w->History, std::vector<std::string>{"/srv/data"});

    // By the tree's last item.
    auto *model = static_cast<TScanTreeModel *>(w->ScanTreeView1->model());
    w->ScanTreeView1->setCurrentIndex(model->CloseIndex());
    emit w->ScanTreeView1->doubleClicked(model->CloseIndex());
    EXPECT_EQ(w->Scan, nullptr);
    EXPECT_EQ(w->WorkingPath, tree.Path("data/big"));
    EXPECT_EQ(w->History, std::vector<std::string>{root});
    EXPECT_EQ(BarLabels(*w), diskLabels);
    EXPECT_TRUE(w->ShellTreeView1->isVisible());
    EXPECT_FALSE(w->ScanTreeView1->isVisible());
    EXPECT_TRUE(w->tbtnExplore->isEnabled());
    EXPECT_TRUE(w->tbtnRefresh->isEnabled());
    EXPECT_EQ(w->tbtnRefresh->toolTip(), "Count the folder again (F5)");

    // By its key.
    w->OpenScan(scanFile);
    ASSERT_NE(w->Scan, nullptr);
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(w->Scan, nullptr);
    EXPECT_EQ(w->WorkingPath, tree.Path("data/big"));
}

TEST_F(ScanWindowTest, AScanDroppedDuringARunIsRefusedAndTakenAfterIt)
{
    auto w = Open();
    bool acceptedDuringRun = true;
    w->OnBeforeSubfolder = [&](std::size_t i) {
        if (i == 0)
            acceptedDuringRun = Drop(*w, scanFile);
    };
    RunOn(*w, root);
    w->OnBeforeSubfolder = nullptr;
    EXPECT_FALSE(acceptedDuringRun);
    EXPECT_EQ(w->Scan, nullptr);
    EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), root);
    ExpectIdle(*w);

    // Not a scan: refused as any other file.
    EXPECT_FALSE(Drop(*w, tree.Path("data/loose1.txt")));
    EXPECT_TRUE(Drop(*w, scanFile));
    ASSERT_NE(w->Scan, nullptr);
    EXPECT_EQ(w->WorkingPath, "/srv/data");

    // A folder dropped on a scan goes back to the disk, to that folder.
    EXPECT_TRUE(Drop(*w, tree.Path("data/small")));
    EXPECT_EQ(w->Scan, nullptr);
    EXPECT_EQ(w->WorkingPath, tree.Path("data/small"));
    EXPECT_EQ(w->History, std::vector<std::string>{root});
}

TEST_F(ScanWindowTest, ABadScanSaysWhereAndLeavesTheWindowAsItWas)
{
    WriteFile(scanFile, ScanText("/srv/data").substr(0, 150));
    auto w = Open();
    RunOn(*w, root);
    w->ChooseScanFile = [&](bool, const std::string &) { return scanFile; };
    w->actOpenScan->trigger();
    auto *message = w->findChild<QMessageBox *>("ScanErrorMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "The scan could not be opened.");
    EXPECT_TRUE(message->informativeText().contains("at byte 150")) << message->informativeText().toStdString();
    EXPECT_EQ(w->Scan, nullptr);
    EXPECT_EQ(w->WorkingPath, root);
    EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), root);
    ExpectIdle(*w);
}

TEST_F(ScanWindowTest, SaveScanWritesTheWorkingFolderAsAWalkFindsIt)
{
    auto w = Open();
    RunOn(*w, root);
    const std::vector<std::string> diskLabels = BarLabels(*w);
    const std::string saved = tree.Path("scans/saved.json");
    w->ChooseScanFile = [&](bool save, const std::string &) { return save ? saved : std::string(); };
    w->actSaveScan->trigger();
    ASSERT_NE(w->findChild<QMessageBox *>("ScanSavedMessage"), nullptr);
    // Written whole beside its place, then put there: nothing else is left.
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(tree.Path("scans")))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"saved.json", "server1.json"}));
    const TScanTree written = LoadScan(saved);
    EXPECT_EQ(written.Name(0), root);
    EXPECT_EQ(written.ProgramName, "dirspan");
    EXPECT_FALSE(written.Host.empty());

    // Read back, it shows what the disk showed.
    w->OpenScan(saved);
    ASSERT_NE(w->Scan, nullptr);
    w->BarGraph1->LayoutBars();
    EXPECT_EQ(BarLabels(*w), diskLabels);

    // A part of a scan saved on its own keeps where and when it was taken.
    w->OpenScan(scanFile);
    RunOn(*w, "/srv/data/big");
    const std::string part = tree.Path("scans/part.json");
    w->SaveScan(part);
    const TScanTree partScan = LoadScan(part);
    EXPECT_EQ(partScan.Name(0), "/srv/data/big");
    EXPECT_EQ(partScan.Host, "server1");
    EXPECT_EQ(partScan.Timestamp, 1796299200);
    EXPECT_EQ(partScan.Size(), 3u);
}

TEST_F(ScanWindowTest, ACancelledSaveLeavesNoFile)
{
    auto w = Open();
    RunOn(*w, root);
    const std::string saved = tree.Path("scans/cancelled.json");
    // Cancel, as soon as the save lets the window handle its events.
    QTimer::singleShot(0, w.get(), [&] { w->sbtnCancel->click(); });
    w->SaveScan(saved);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Exists(saved));
    EXPECT_EQ(w->findChild<QMessageBox *>("ScanSavedMessage"), nullptr);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(tree.Path("scans")))
        ++files;
    EXPECT_EQ(files, 1u) << "only the fixture's own scan";
    ExpectIdle(*w);
}

TEST_F(ScanWindowTest, AScanAMillionDeepOpensExpandsAndGoesToItsBottom)
{
    // A folder in a folder, a million deep, and a file at the bottom.
    constexpr int kDepth = 1000000;
    const std::string file = tree.Path("scans/deep.json");
    {
        std::string text = "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\"},\n[{\"name\":\"/deep\"}";
        text.reserve(16 * kDepth);
        for (int i = 1; i < kDepth; ++i)
            text += ",[{\"name\":\"d\"}";
        text += ",{\"name\":\"f\",\"asize\":7}";
        text += std::string(kDepth, ']') + "]\n";
        WriteFile(file, text);
    }
    auto w = Open({file});
    ASSERT_TRUE(WaitFor([&] { return w->Scan && w->BarGraph1->Bars().Count() > 0; }));
    auto *model = static_cast<TScanTreeModel *>(w->ScanTreeView1->model());

    // Expanding everything below the root, as the "*" key does, and laying
    // the tree out.
    w->ScanTreeView1->setCurrentIndex(model->RootIndex());
    QTest::keyClick(w->ScanTreeView1, Qt::Key_Asterisk);
    QCoreApplication::processEvents();
    w->ScanTreeView1->visualRect(model->RootIndex());

    // The bottom folder: the tree shows it as its ancestor at the tree's
    // deepest level, expanded down to there.
    std::string bottom = "/deep";
    bottom.reserve(2 * kDepth + 8);
    for (int i = 1; i < kDepth; ++i)
        bottom += "/d";
    const QModelIndex shown = model->IndexOfFolder(bottom);
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(model->PathOf(shown).size(), 5 + 2 * TScanTreeModel::kMaxDepth);
    EXPECT_EQ(model->rowCount(shown), 0);
    EXPECT_TRUE(w->ScanTreeView1->isExpanded(shown.parent()));

    // The bars go all the way down.
    w->WorkingPath = bottom;
    w->actFindSizes->trigger();
    ASSERT_TRUE(WaitFor([&] { return !Lines(w->BarGraph1->Title()).empty() && w->BarGraph1->Bars().Count() > 0; }));
    EXPECT_EQ(Current(*w), model->PathOf(shown));
    EXPECT_EQ(Lines(w->BarGraph1->Title()).back(), "Total Size: 7.00 Bytes");
    ExpectIdle(*w);
}

} // namespace
