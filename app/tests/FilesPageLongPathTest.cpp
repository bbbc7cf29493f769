/*
 * Checks that a very long folder path is shortened only where the table shows it. The path is made
 * longer than the shown length, the cell is compared piece by piece with its head, ellipsis and
 * tail, and then the tooltip, the clipboard and the exported file are each expected to hold the
 * whole path.
 */
#include "MainWindowFixture.h"

#include "ExportIntoTree.h"
#include "FilesPage.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {

using FilesPageLongPathTest = MainWindowTest;

TEST_F(FilesPageLongPathTest, AFolderPastTheShownLengthShowsElidedButCopiesAndExportsWhole)
{
    // 100 folders of 25 characters, each numbered: 2,500 in all, below PATH_MAX.
    std::string folder;
    // Starting at 1000 keeps every number four digits wide, and since no two folders are alike, a
    // cut at the wrong place shows in the comparison.
    for (int i = 0; i < 100; ++i)
        folder += "level-" + std::to_string(1000 + i) + "-of-a-long-path/";
    // At 5000 bytes the file is listed ahead of a.bin, which the checks below expect in row 1.
    tree.File("data/" + folder + "deep.bin", 5000);
    const QString wholeFolder = QString::fromStdString(folder.substr(0, folder.size() - 1));
    const std::string wholePath = root + "/" + folder + "deep.bin";
    auto w = Open();
    RunOn(*w, root);
    TFilesPage &page = *w->FilesPage;
    page.Pages->setCurrentIndex(TFilesPage::FilesPageIndex);

    ASSERT_EQ(page.FileRows->item(0, 2)->text(), "deep.bin");
    const QString shown = page.FileRows->item(0, 3)->text();
    EXPECT_EQ(shown.size(), TFilesPage::ShownChars);
    // The ellipsis takes one character and the tail gets the odd one left: a length of 100 would
    // give 49 + 1 + 50.
    const int head = (TFilesPage::ShownChars - 1) / 2;
    EXPECT_EQ(shown.left(head).toStdString(), wholeFolder.left(head).toStdString());
    EXPECT_EQ(shown.mid(head, 1).toStdString(), "\u2026");
    EXPECT_EQ(shown.mid(head + 1).toStdString(), wholeFolder.right(TFilesPage::ShownChars - 1 - head).toStdString());
    EXPECT_EQ(page.FileRows->item(0, 2)->toolTip().toStdString(), wholePath);
    EXPECT_EQ(page.FileRows->item(0, 3)->toolTip().toStdString(), wholePath);
    // A folder of ordinary length shows as it is.
    EXPECT_EQ(page.FileRows->item(1, 2)->text(), "a.bin");
    EXPECT_EQ(page.FileRows->item(1, 3)->text(), "big/deep");

    EXPECT_EQ(page.FilePath(0), wholePath);
    page.ShowFileMenu(0, QPoint(10, 10));
    ASSERT_NE(page.OpenMenu(), nullptr);
    page.OpenMenu()->findChild<QAction *>("actCopyFilePath")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), wholePath);
    page.OpenMenu()->close();

    const std::string out = ExportIntoTree(page, tree);
    QTest::mouseClick(page.btnExportFiles, Qt::LeftButton);
    // The commas on both sides make the folder a complete field, so a shortened one could not
    // match.
    EXPECT_NE(ReadFile(out).find(",5000,deep.bin," + wholeFolder.toStdString() + ","), std::string::npos);
    EXPECT_TRUE(reports.empty());
}

} // namespace
