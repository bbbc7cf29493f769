/*
 * Drives the files view of the main window through a real widget tree: each test lays out files on
 * disk, opens the window, runs it on a folder and reads the tables back as text. A run fills the
 * file rows and the type rows together, and the tests reach them through key strokes, clicks,
 * context menus and confirmations. The fixture supplies four files, a.bin (3000 bytes), b.txt
 * (100), loose2.bin (20) and loose1.txt (10), and most expected numbers derive from them. Order
 * matters: files must exist before the run that lists them, and a menu or dialog must be fetched
 * again after the previous one has closed. The shared list of reports stays empty when no error
 * was raised.
 */
#include "FilesPageFixture.h"

namespace {

TEST_F(FilesPageTest, TheBarsStayTheFirstPageAndTheOthersShowTheRunsFiles)
{
    // Row order and totals follow from the fixture's four files: the sizes 3000, 100, 20 and 10
    // give the default order, largest first. A loose file directly in the run's folder has an
    // empty folder column.
    auto w = Open();
    RunOn(*w, root);
    TFilesPage &page = *w->FilesPage;
    // Bars, Files, Types and Duplicates.
    EXPECT_EQ(page.Pages->count(), 4);
    EXPECT_EQ(page.Pages->currentWidget(), w->ScrollBox1);
    QTest::keyClick(w.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(page.Pages->currentIndex(), TFilesPage::FilesPageIndex);

    // Column 1 is the size, 2 the name and 3 the folder relative to the run's root, so the indices
    // here must change together with the table's layout.
    EXPECT_EQ(Column(page.FileRows, 2), (std::vector<std::string>{"a.bin", "b.txt", "loose2.bin", "loose1.txt"}));
    EXPECT_EQ(Column(page.FileRows, 3), (std::vector<std::string>{"big/deep", "small", "", ""}));
    EXPECT_EQ(Column(page.FileRows, 1), (std::vector<std::string>{"3,000", "100", "20", "10"}));
    EXPECT_EQ(page.FilePath(0), root + "/big/deep/a.bin");
    EXPECT_EQ(page.lblFiles->text().toStdString(), "The largest of 4 matching files");
    // Four rows are fewer than one batch of a hundred, so there is nothing more to show. The run
    // listed the folders itself, so there is nothing left to count either.
    EXPECT_FALSE(page.btnShowMore->isEnabled());
    EXPECT_FALSE(page.btnCountFiles->isVisible());

    // Sortable by any column: by name, A to Z.
    page.tblFiles->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(Column(page.FileRows, 2), (std::vector<std::string>{"a.bin", "b.txt", "loose1.txt", "loose2.bin"}));
    // Puts another sort order in place before the type filter below, whose expected rows are
    // largest first again: b.txt with 100 bytes before loose1.txt with 10.
    page.tblFiles->sortByColumn(0, Qt::DescendingOrder);

    QTest::keyClick(w.get(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(page.Pages->currentIndex(), TFilesPage::TypesPage);
    EXPECT_EQ(Column(page.TypeRows, 0), (std::vector<std::string>{"bin", "txt"}));
    EXPECT_EQ(Column(page.TypeRows, 1), (std::vector<std::string>{"2", "2"}));
    EXPECT_EQ(Column(page.TypeRows, 3), (std::vector<std::string>{"3,020", "110"}));
    // The share is taken from bytes, not from the number of files: 3020 of 3130 bytes is 96.5 %,
    // and 110 of 3130 is 3.5 %, although both types have two files.
    EXPECT_EQ(Column(page.TypeRows, 4), (std::vector<std::string>{"96.5 %", "3.5 %"}));

    // A type's files: by a double-click, or by Enter.
    DoubleClickRow(page.tblTypes, RowOf(page.TypeRows, "txt"));
    EXPECT_EQ(page.Pages->currentIndex(), TFilesPage::FilesPageIndex);
    EXPECT_EQ(Column(page.FileRows, 2), (std::vector<std::string>{"b.txt", "loose1.txt"}));
    EXPECT_TRUE(page.btnAllTypes->isVisible());
    // Lifting the type filter brings back the four rows without another run.
    QTest::mouseClick(page.btnAllTypes, Qt::LeftButton);
    EXPECT_EQ(page.FileRows->rowCount(), 4);
    page.Pages->setCurrentIndex(TFilesPage::TypesPage);
    page.tblTypes->setFocus();
    // Return acts on the current row, so the focus and the current index have to be set before the
    // key is sent.
    page.tblTypes->setCurrentIndex(page.TypeRows->index(RowOf(page.TypeRows, "bin"), 0));
    QTest::keyClick(page.tblTypes, Qt::Key_Return);
    EXPECT_EQ(Column(page.FileRows, 2), (std::vector<std::string>{"a.bin", "loose2.bin"}));

    QTest::keyClick(w.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(page.Pages->currentWidget(), w->ScrollBox1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(FilesPageTest, AHundredRowsFirstThenMore)
{
    // Sizes run from 1000 to 1249 and match the number in the name, so the position of each file
    // in a list sorted by size can be worked out. They lie between a.bin with 3000 bytes and the
    // fixture's three smaller files.
    for (int i = 0; i < 250; ++i)
        tree.File("data/many/f" + std::to_string(1000 + i) + ".dat", 1000 + i);
    auto w = Open();
    RunOn(*w, root);
    TFilesPage &page = *w->FilesPage;
    EXPECT_EQ(page.FileRows->rowCount(), 100);
    EXPECT_EQ(page.FileRows->item(0, 2)->text(), "a.bin");
    // Row 0 is a.bin and row 1 is f1249, so row n holds f(1250 - n): row 99 is f1151.
    EXPECT_EQ(page.FileRows->item(99, 2)->text(), "f1151.dat");
    ASSERT_TRUE(page.btnShowMore->isEnabled());
    QTest::mouseClick(page.btnShowMore, Qt::LeftButton);
    EXPECT_EQ(page.FileRows->rowCount(), 200);
    QTest::mouseClick(page.btnShowMore, Qt::LeftButton);
    // The last batch is a partial one: 250 new files and the fixture's 4 make 254, so the third
    // step adds 54 rows and the button goes off.
    EXPECT_EQ(page.FileRows->rowCount(), 254);
    EXPECT_FALSE(page.btnShowMore->isEnabled());
}

TEST_F(FilesPageTest, ADescentAnsweredByTheCacheOffersToCountFiles)
{
    // The first run fills the cache with folder totals; the second, on a subfolder, is answered
    // from it and so has no file names to show. The folder big has no loose file of its own, hence
    // zero rows instead of a short list.
    auto w = Open();
    RunOn(*w, root);
    RunOn(*w, root + "/big");
    TFilesPage &page = *w->FilesPage;
    // The bars are still the current page, so isVisible() would be false whatever the button's
    // state. isVisibleTo() asks whether the button would show if its page did.
    EXPECT_TRUE(page.btnCountFiles->isVisibleTo(page.Pages->widget(TFilesPage::FilesPageIndex)));
    EXPECT_TRUE(page.lblFiles->text().contains("not complete"));
    EXPECT_EQ(page.FileRows->rowCount(), 0);
    // Counting happens within the click: the rows are checked right after it without waiting, and
    // ExpectIdle then confirms that no work is left over.
    QTest::mouseClick(page.btnCountFiles, Qt::LeftButton);
    EXPECT_FALSE(page.btnCountFiles->isVisibleTo(page.Pages->widget(TFilesPage::FilesPageIndex)));
    EXPECT_EQ(Column(page.FileRows, 2), (std::vector<std::string>{"a.bin"}));
    // The folder is now given relative to the new root, so a.bin is in "deep" and no longer in
    // "big/deep".
    EXPECT_EQ(Column(page.FileRows, 3), (std::vector<std::string>{"deep"}));
    ExpectIdle(*w);
}

TEST_F(FilesPageTest, AShownPageThatTheCacheLeftIncompleteFillsItselfOnce)
{
    // Together with a.bin these give the sizes 3000, 700, 50 and 5, with no ties. The upper-case
    // TXT must fall into one type with txt, and the file named d has no extension at all.
    tree.File("data/big/x.txt", 50);
    tree.File("data/big/deep/more/c.TXT", 700);
    tree.File("data/big/deep/more/d", 5);
    // What find lists under the folder, largest first, and its extensions.
    std::vector<std::pair<std::uintmax_t, std::string>> found;
    std::set<std::string> extensions;
    // The expectation is built by walking the disk independently of the window, so that an error
    // in the program's own listing cannot hide in it.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root + "/big"))
        if (entry.is_regular_file()) {
            found.emplace_back(entry.file_size(), entry.path().filename().string());
            const std::string extension = entry.path().extension().string();
            // The extension is compared without its dot and in lower case, while the label for
            // files without one keeps its spelling. The set here becomes bin, txt and "(no
            // extension)".
            QString folded = QString::fromStdString(extension.empty() ? "(no extension)" : extension.substr(1));
            extensions.insert(extension.empty() ? folded.toStdString() : folded.toLower().toStdString());
        }
    // Sorting through reverse iterators gives descending pairs, so the largest size comes first.
    // Equal sizes would fall back to descending names, which does not arise with these four.
    std::sort(found.rbegin(), found.rend());
    std::vector<std::string> names;
    for (const auto &[size, name] : found)
        names.push_back(name);

    // The two ways to end up looking at an incomplete list: the page is already shown when the
    // cached answer arrives, or it is chosen afterwards. Each must start the count by itself,
    // without a click on the button.
    struct TCase {
        const char *Name;
        int Page;
        bool ShownBeforeTheDescent;
    };
    for (const TCase &c : {TCase{"Files, shown while going down", TFilesPage::FilesPageIndex, true},
                           TCase{"Types, chosen after going down", TFilesPage::TypesPage, false}}) {
        SCOPED_TRACE(c.Name);
        // A new window per case starts without the completed list of the case before.
        auto w = Open();
        TFilesPage &page = *w->FilesPage;
        RunOn(*w, root);
        if (c.ShownBeforeTheDescent)
            page.Pages->setCurrentIndex(c.Page);
        RunOn(*w, root + "/big"); // answered from the cache: no file listed
        if (!c.ShownBeforeTheDescent) {
            // Only its own loose file: the folders below are the cache's.
            EXPECT_EQ(Column(page.FileRows, 2), std::vector<std::string>{"x.txt"});
            EXPECT_TRUE(page.lblTypes->text().contains("not complete"));
            page.Pages->setCurrentIndex(c.Page);
        }
        // The count runs from the event loop here, so the rows have to be awaited. Reaching the
        // expected number of rows ends the wait, and the names themselves are compared below.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.FileRows->rowCount() == static_cast<int>(names.size()); }));
        RunDeferredDeletes();
        EXPECT_EQ(Column(page.FileRows, 2), names);
        const std::vector<std::string> types = Column(page.TypeRows, 0);
        // Types are compared as a set because their order in the table is not the point here.
        EXPECT_EQ(std::set<std::string>(types.begin(), types.end()), extensions);
        EXPECT_FALSE(page.btnCountFiles->isVisibleTo(page.Pages->widget(TFilesPage::FilesPageIndex)));
        EXPECT_FALSE(page.btnCountTypeFiles->isVisibleTo(page.Pages->widget(TFilesPage::TypesPage)));
        EXPECT_FALSE(page.lblFiles->text().contains("not complete"));
        // Once: nothing more is counted after the list is whole.
        QTest::qWait(50);
        ExpectIdle(*w);
        // Filling the list must not move the window to another folder.
        EXPECT_EQ(w->WorkingPath, root + "/big");
    }
}

TEST_F(FilesPageTest, FileRowsOpenShowTheirFolderAndCopyTheirPath)
{
    auto w = Open();
    RunOn(*w, root);
    TFilesPage &page = *w->FilesPage;
    page.Pages->setCurrentIndex(TFilesPage::FilesPageIndex);
    // Row 1 is b.txt, the second largest file. visualRect() gives viewport coordinates, so the
    // event has to go to the viewport and not to the table itself.
    const QRect cell = page.tblFiles->visualRect(page.FileRows->index(1, 2));
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), page.tblFiles->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(page.tblFiles->viewport(), &event);
    QMenu *menu = page.OpenMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> captions;
    for (QAction *action : menu->actions())
        captions.push_back(action->text().toStdString());
    // A separator is an action with empty text, which accounts for the empty string before the two
    // destructive items.
    EXPECT_EQ(captions, (std::vector<std::string>{"Open", "Open Containing Folder", "Copy Path", "", "Move to Trash",
                                                  "Delete Permanently\u2026"}));
    // Actions are looked up by object name, so the test does not depend on captions or on
    // positions in the menu.
    menu->findChild<QAction *>("actOpenFile")->trigger();
    menu->findChild<QAction *>("actOpenContainingFolder")->trigger();
    menu->findChild<QAction *>("actCopyFilePath")->trigger();
    // Two entries for three actions: opening the file and opening its folder each hand over a URL,
    // while copying the path goes to the clipboard alone.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), root + "/small/b.txt");
    EXPECT_EQ(opened[1].toLocalFile().toStdString(), root + "/small");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), root + "/small/b.txt");
}

TEST_F(FilesPageTest, FileRowsGoToTheTrashOrAreDeletedAndTheViewFollowsWithoutAWalk)
{
    auto w = OpenOnFilesWithTrashInTree();
    TFilesPage &page = *w->FilesPage;
    // Looks the row up by file name each time, because removing a file shifts the rows below it
    // and an old row number would then act on another file. It returns null if the name is not
    // listed.
    const auto menuOn = [&](const std::string &name) -> QMenu * {
        for (int row = 0; row < page.FileRows->rowCount(); ++row)
            if (page.FileRows->item(row, 2)->text().toStdString() == name) {
                page.ShowFileMenu(row, QPoint(10, 10));
                return page.OpenMenu();
            }
        return nullptr;
    };
    QMenu *menu = menuOn("b.txt");
    ASSERT_NE(menu, nullptr);
    // The engine's counter keeps adding up over runs, so it is read before the removal and
    // compared as a difference afterwards.
    const std::uint64_t listed = w->Engine.FoldersListed();
    // When not run as root, moving to the trash asks nothing, so the effects can be checked
    // directly after the trigger.
    menu->findChild<QAction *>("actTrashFile")->trigger();
    EXPECT_FALSE(std::filesystem::exists(root + "/small/b.txt"));
    EXPECT_TRUE(std::filesystem::exists(tree.Path("home/.local/share/Trash/files/b.txt")));
    EXPECT_EQ(Column(page.FileRows, 2), (std::vector<std::string>{"a.bin", "loose2.bin", "loose1.txt"}));
    EXPECT_EQ(Column(page.TypeRows, 1), (std::vector<std::string>{"2", "1"}));
    ASSERT_NE(BarNamed(*w, "small"), nullptr);
    // The folder has lost its one file but still exists on disk, so its bar stays and drops to
    // zero.
    EXPECT_EQ(BarNamed(*w, "small")->Value(), 0);
    // The folder and its subfolders were listed again, as after any run;
    // big/deep, below them, was answered by the cache.
    EXPECT_EQ(w->Engine.FoldersListed() - listed, 4u);

    menu = menuOn("a.bin");
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction *>("actDeleteFile")->trigger();
    QMessageBox *confirmation = page.OpenConfirmation();
    ASSERT_NE(confirmation, nullptr);
    // Cancel is the default, so a careless Return does not delete the file. The deletion needs an
    // explicit click on its own button.
    EXPECT_EQ(confirmation->defaultButton(), confirmation->button(QMessageBox::Cancel));
    QTest::mouseClick(confirmation->findChild<QPushButton *>("btnDeleteFile"), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(root + "/big/deep/a.bin"));
    EXPECT_EQ(Column(page.FileRows, 2), (std::vector<std::string>{"loose2.bin", "loose1.txt"}));
    EXPECT_EQ(BarNamed(*w, "big")->Value(), 0);
    EXPECT_TRUE(page.lblFiles->text().contains("The largest of 2 matching files"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(FilesPageTest, ExportWritesCsv)
{
    // The name holds a byte that is not valid UTF-8, a comma and quotation marks, to exercise
    // escaping in the exported CSV.
    tree.File("data/odd\xff,\"name\".bin", 7);
    for (const char *name : {"big/deep/a.bin", "small/b.txt", "loose1.txt", "loose2.bin", "odd\xff,\"name\".bin"}) {
        // The first entry is the access time, left as it is by UTIME_OMIT; the second is the
        // modification time. 1765800000 is 2025-12-15 12:00:00 in UTC.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1765800000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (root + "/" + name).c_str(), times, 0), 0);
    }
    // Exported times are in local time, so the zone is fixed before the window opens. tzset() is
    // needed for the C library to take the changed variable over.
    qputenv("TZ", "UTC");
    tzset();
    auto w = Open();
    RunOn(*w, root);
    TFilesPage &page = *w->FilesPage;
    const std::string out = ExportIntoTree(page, tree);
    QTest::mouseClick(page.btnExportFiles, Qt::LeftButton);
    // Bytes are written without the thousands separator of the table. 3000 / 1024 gives 2.93 Kb.
    // The odd name is quoted, its inner quotation marks are doubled, and the invalid byte appears
    // as a backslash with the octal digits 377.
    EXPECT_EQ(ReadFile(out), "Size,Bytes,Name,Folder,Modified\r\n"
                             "2.93 Kb,3000,a.bin,big/deep,2025-12-15 12:00:00\r\n"
                             "100.00 Bytes,100,b.txt,small,2025-12-15 12:00:00\r\n"
                             "20.00 Bytes,20,loose2.bin,,2025-12-15 12:00:00\r\n"
                             "10.00 Bytes,10,loose1.txt,,2025-12-15 12:00:00\r\n"
                             "7.00 Bytes,7,\"odd\\377,\"\"name\"\".bin\",,2025-12-15 12:00:00\r\n");
    QTest::mouseClick(page.btnExportTypes, Qt::LeftButton);
    // The second export goes to the same path and must replace the content instead of adding to
    // it. The shares are now of 3137 bytes, as the odd file adds 7: 3027 of them is 96.5, written
    // without a percent sign.
    EXPECT_EQ(ReadFile(out), "Type,Files,Size,Bytes,Share\r\n"
                             "bin,3,2.96 Kb,3027,96.5\r\n"
                             "txt,2,110.00 Bytes,110,3.5\r\n");
    // Cancelled in the file dialog: nothing is written.
    std::remove(out.c_str());
    // An empty name stands for a cancelled dialog. The earlier output had to be removed first, or
    // its presence would say nothing about this click.
    page.ChooseExportFile = [](const QString &) { return QString(); };
    QTest::mouseClick(page.btnExportFiles, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(out));
    qunsetenv("TZ");
    tzset();
}

// A closed menu deletes itself: the next right-click must not reach for it.
TEST_F(FilesPageTest, EveryRightClickOpensAMenuAfterTheLastOneClosed)
{
    auto w = Open();
    RunOn(*w, root);
    TFilesPage &page = *w->FilesPage;
    page.Pages->setCurrentIndex(TFilesPage::FilesPageIndex);
    // The counter is also the row number, so each round opens the menu on a different file.
    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE(click);
        RightClickRow(page, click);
        QMenu *menu = page.OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_Escape);
        // Closing merely schedules the menu's deletion. Running the deferred deletes here destroys
        // it, after which the page must report no open menu.
        RunDeferredDeletes();
        EXPECT_EQ(page.OpenMenu(), nullptr);
    }
    // A right-click while a menu is open puts a new one in its place.
    RightClickRow(page, 0);
    RightClickRow(page, 1);
    RunDeferredDeletes();
    ASSERT_NE(page.OpenMenu(), nullptr);
    page.OpenMenu()->findChild<QAction *>("actCopyFilePath")->trigger();
    // The copied path is that of row 1, which proves that the menu left open belongs to the second
    // click and not to the first.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), page.FilePath(1));
    page.OpenMenu()->close();
    RunDeferredDeletes();
    EXPECT_TRUE(reports.empty());
}

// Root can trash or delete any file: each asks first, naming the file.
TEST_F(FilesPageTest, RunAsRootTrashAndDeleteOfAFileAskFirst)
{
    // One file for each pass of the loop below, since a pass ends with its file in the trash.
    tree.File("data/user.txt", 1);
    tree.File("data/root.txt", 2);
    auto w = OpenOnFilesWithTrashInTree();
    TFilesPage &page = *w->FilesPage;
    // Finds the action before closing the menu and triggers it after, as a real choice does. The
    // closed menu still exists until the deferred deletes run, so the action is valid when
    // triggered; running them earlier would leave a dangling pointer.
    const auto choose = [&](const std::string &name, const char *item) {
        const int row = RowOfFile(page, name);
        ASSERT_GE(row, 0) << name;
        page.ShowFileMenu(row, QPoint(10, 10));
        QMenu *menu = page.OpenMenu();
        ASSERT_NE(menu, nullptr);
        QAction *action = menu->findChild<QAction *>(item);
        menu->close();
        action->trigger();
        RunDeferredDeletes();
    };
    for (const bool asRoot : {false, true}) {
        SCOPED_TRACE(asRoot ? "root" : "not root");
        // Lives until the end of the pass, so the trash question and the delete question are both
        // asked under the same setting.
        const ScopedRunsAsRoot said(asRoot);
        const std::string name = asRoot ? "root.txt" : "user.txt";
        const std::string path = root + "/" + name;
        choose(name, "actTrashFile");
        QMessageBox *question = page.OpenConfirmation();
        if (!asRoot) {
            EXPECT_EQ(question, nullptr);
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->objectName(), "TrashFileConfirmation");
            EXPECT_EQ(question->text().toStdString(), "Move \u201c" + name + "\u201d to the trash?");
            EXPECT_TRUE(question->informativeText().startsWith(QString::fromStdString(path + "\n\n")));
            EXPECT_TRUE(question->informativeText().contains("runs as root"));
            EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::Cancel));
            // Return presses the default button, Cancel, so the file must survive. The question is
            // then raised a second time to confirm it.
            QTest::keyClick(question, Qt::Key_Return);
            RunDeferredDeletes();
            EXPECT_TRUE(std::filesystem::exists(path));
            EXPECT_EQ(page.OpenConfirmation(), nullptr);
            choose(name, "actTrashFile");
            ASSERT_NE(page.OpenConfirmation(), nullptr);
            QTest::mouseClick(page.OpenConfirmation()->findChild<QPushButton *>("btnTrashFile"), Qt::LeftButton);
            RunDeferredDeletes();
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        EXPECT_TRUE(std::filesystem::exists(tree.Path("home/.local/share/Trash/files/" + name)));
        EXPECT_EQ(RowOfFile(page, name), -1);

        // Deleting always asks; as root, the question says so.
        choose("b.txt", "actDeleteFile");
        question = page.OpenConfirmation();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text().toStdString(), "Delete \u201cb.txt\u201d for good? It does not go to the trash.");
        EXPECT_TRUE(question->informativeText().startsWith(QString::fromStdString(root + "/small/b.txt")));
        // The delete question appears in both passes, but its remark about root must be there in
        // the second pass and missing in the first.
        EXPECT_EQ(question->informativeText().contains("runs as root"), asRoot);
        EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::Cancel));
        // Escape cancels, which keeps b.txt on disk for the next pass.
        QTest::keyClick(question, Qt::Key_Escape);
        RunDeferredDeletes();
        EXPECT_TRUE(std::filesystem::exists(root + "/small/b.txt"));
    }
    EXPECT_TRUE(reports.empty());
}

} // namespace
