/*
 * Gives the tests of the Files and Types pages one shared way to open the window on the tree, read
 * a table's column as text, find a row by its text and send mouse events to it. Rows are looked up
 * by content, so a test need not know the sort order, and the mouse helpers aim at the cell's
 * place in the table's viewport, as a real pointer would.
 */
#pragma once
// The window on the fixture tree, for the tests of the Files and Types
// pages: their tables read as text, and their rows clicked as a user would.
#include "MainWindowFixture.h"

#include "ExportIntoTree.h"
#include "FilesPage.h"
#include "FilterFile.h"
#include "FolderActions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

class FilesPageTest : public MainWindowTest {
protected:
    static std::vector<std::string> Column(const QStandardItemModel *model, int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts.push_back(model->item(row, column)->text().toStdString());
        return texts;
    }
    // Compares the first column and returns -1 if no row has the text, so check the result before
    // using it as a row.
    static int RowOf(const QStandardItemModel *model, const QString &text)
    {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->item(row, 0)->text() == text)
                return row;
        return -1;
    }
    static void RightClickRow(TFilesPage &page, int row)
    {
        const QRect cell = page.tblFiles->visualRect(page.FileRows->index(row, 2));
        // visualRect is in viewport coordinates, while a context menu event carries the global
        // position as well, hence the mapping.
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                page.tblFiles->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(page.tblFiles->viewport(), &event);
    }
    // The window counted on the tree, its trash and data folder in the tree,
    // showing the Files page.
    std::unique_ptr<TfrmDirspan> OpenOnFilesWithTrashInTree()
    {
        tree.Folder("home/.local/share");
        auto w = Open();
        w->Actions->Places.Home = tree.Path("home");
        w->Actions->Places.DataHome = tree.Path("home/.local/share");
        RunOn(*w, root);
        w->FilesPage->Pages->setCurrentIndex(TFilesPage::FilesPageIndex);
        return w;
    }
    // Looks in column 2, which holds the file's name, whereas RowOf looks in column 0.
    static int RowOfFile(const TFilesPage &page, const std::string &name)
    {
        for (int row = 0; row < page.FileRows->rowCount(); ++row)
            if (page.FileRows->item(row, 2)->text().toStdString() == name)
                return row;
        return -1;
    }
    static void DoubleClickRow(QTableView *table, int row)
    {
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        // An item view accepts a double click only on the index pressed before it, so a plain
        // click on the same cell comes first.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
};
