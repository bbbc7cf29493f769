/*
 * Exercises the filter button of the main window: its menu, the modal editor behind its body, and
 * the file in which the filters are stored. A chosen filter is remembered as a position in the
 * menu, where 0 means all files and the stored filters start at 1. Choosing one starts a run,
 * while accepting an edited list replaces the filters, empties the folder cache and writes the
 * file without running. Because the editor blocks its caller, the tests queue their actions on it
 * before the click that opens it.
 */
#include "MainWindowFixture.h"

#include "EditFileFilters.h"
#include "ValueListEditor.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Adds three stored filters and one more text file to the main window's fixture. The list has to
// be on disk before a test opens the window, which reads it then.
class FilterCommandsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        WriteFile(tree.Path("config/DirspanFilters.txt"), "Texts=*.txt\r\nBinaries=*.bin\r\nAll=*\r\n");
        tree.File("data/big/deep/a.txt", 700);
    }

    // Flattens the menu into strings that compare in one step: a checked item gets the prefix "[x]
    // ", and a separator becomes an empty string.
    static std::vector<std::string> MenuCaptions(const TfrmDirspan &w)
    {
        std::vector<std::string> captions;
        for (const QAction *item : FilterMenuItems(w))
            captions.push_back((item->isChecked() ? "[x] " : "") + item->text().toStdString());
        return captions;
    }

    // Opens the editor from the button's body; `inside` acts on the open
    // dialog, then presses OK or Cancel.
    static void EditFilters(TfrmDirspan &w, const std::function<void(TfrmEditFileFilters &)> &inside, bool ok)
    {
        // The click below returns only when the dialog has closed, so this timer fires inside the
        // dialog's own event loop. That also keeps the captured references valid. A failed
        // assertion inside `inside` leaves just that function, and the button is still pressed, so
        // the dialog does not stay open.
        QTimer::singleShot(0, [&] {
            auto *editor = qobject_cast<TfrmEditFileFilters *>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            inside(*editor);
            QTest::mouseClick(ok ? editor->btnOK : editor->btnCancel, Qt::LeftButton);
        });
        // The point lies on the body of the button, which opens the editor; the menu belongs to
        // the button's other part.
        QTest::mouseClick(w.tbtnFileFilter, Qt::LeftButton, {}, QPoint(10, 10));
    }
};

TEST_F(FilterCommandsTest, ChoosingAFilterRunsWithIt)
{
    auto w = Open();
    // Sets the folder without running it, so the title checked below can come only from the run
    // that choosing a filter starts.
    w->WorkingPath = root;
    EXPECT_EQ(MenuCaptions(*w), (std::vector<std::string>{"[x] All Files", "Texts", "Binaries", "All", "", "Edit Filters…", "", "Size on Disk", "Hide Empty Folders", "Stay on One File System", "", "Show Changes", "Sort by Change", "Compare With…", "[x] Keep History", "Forget History"}));

    // Index 1 is the first stored filter, after "All Files". The text files are a.txt with 700
    // bytes, b.txt with 100 and loose1.txt with 10, which gives the 810 bytes in the title.
    FilterMenuItems(*w)[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->ActiveFilterIndex, 1);
    EXPECT_EQ(w->tbtnFileFilter->text(), "Texts");
    EXPECT_EQ(MenuCaptions(*w), (std::vector<std::string>{"All Files", "[x] Texts", "Binaries", "All", "", "Edit Filters…", "", "Size on Disk", "Hide Empty Folders", "Stay on One File System", "", "Show Changes", "Sort by Change", "Compare With…", "[x] Keep History", "Forget History"}));
    EXPECT_EQ(Lines(w->BarGraph1->Title()),
              (std::vector<std::string>{root, "Filter: Texts", "Total Size: 810.00 Bytes"}));

    // The checked item runs again too.
    w->BarGraph1->Title().clear();
    FilterMenuItems(*w)[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->BarGraph1->Title().size(), 3);
    EXPECT_TRUE(reports.empty());
}

TEST_F(FilterCommandsTest, OkReplacesTheListAndDropsTheCacheWithoutARun)
{
    auto w = Open();
    RunOn(*w, root);
    // The cache must hold something before the edits, or finding it empty later would prove
    // nothing.
    ASSERT_FALSE(w->Engine.FolderCache.empty());
    const QStringList title = w->BarGraph1->Title();

    // Cancel changes nothing.
    EditFilters(*w, [](TfrmEditFileFilters &e) { e.ValueListEditor1->item(0, 0)->setText("Changed"); }, false);
    EXPECT_EQ(w->Filters.front(), "Texts=*.txt");
    EXPECT_FALSE(w->Engine.FolderCache.empty());

    // OK with the active third filter's row deleted: position 3 no longer
    // exists, so nothing is checked and the caption stays.
    FilterMenuItems(*w)[3]->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(w->tbtnFileFilter->text(), "All");
    EditFilters(*w,
                [](TfrmEditFileFilters &e) {
                    // Ctrl+Delete removes row 0, "Texts". Two filters remain at positions 1 and 2,
                    // so the active position 3 now points past the end.
                    e.ValueListEditor1->setCurrentCell(0, 0);
                    QTest::keyClick(e.ValueListEditor1, Qt::Key_Delete, Qt::ControlModifier);
                },
                true);
    EXPECT_EQ(w->Filters, (std::vector<std::string>{"Binaries=*.bin", "All=*"}));
    EXPECT_TRUE(w->Engine.FolderCache.empty());
    // The position is kept and not moved along with the filter: "All" is now at 2, yet nothing in
    // the menu is checked.
    EXPECT_EQ(w->ActiveFilterIndex, 3);
    EXPECT_EQ(MenuCaptions(*w), (std::vector<std::string>{"All Files", "Binaries", "All", "", "Edit Filters…", "", "Size on Disk", "Hide Empty Folders", "Stay on One File System", "", "Show Changes", "Sort by Change", "Compare With…", "[x] Keep History", "Forget History"}));
    EXPECT_EQ(w->tbtnFileFilter->text(), "All");
    EXPECT_EQ(w->BarGraph1->Title().size(), 3); // no run started
    EXPECT_EQ(Lines(w->BarGraph1->Title())[1], "Filter: All");

    // Runs at the vanished position count all files.
    RunOn(*w, root);
    // "All files" is the title of a run without a filter, as opposed to "All", the name of the
    // stored one.
    EXPECT_EQ(Lines(w->BarGraph1->Title())[1], "Filter: All files");
    EXPECT_TRUE(reports.empty());

    // The file written at close holds the edited list.
    ASSERT_TRUE(w->close());
    EXPECT_EQ(ReadFile(tree.Path("config/DirspanFilters.txt")), "Binaries=*.bin\r\nAll=*\r\n");
}

TEST_F(FilterCommandsTest, RefusalsAndDuplicatesAreReported)
{
    auto w = Open();
    // A name with "=" is refused in the editor, which stays open.
    EditFilters(*w,
                [&](TfrmEditFileFilters &e) {
                    // Row 1 is "Binaries" and column 0 holds the names. An equals sign separates
                    // name and pattern in the stored line, so a name containing one could not be
                    // read back.
                    e.ValueListEditor1->setCurrentCell(1, 0);
                    e.ValueListEditor1->editItem(e.ValueListEditor1->item(1, 0));
                    auto *cell = e.ValueListEditor1->findChild<QLineEdit *>();
                    ASSERT_NE(cell, nullptr);
                    // Selects the old text so that the typed name replaces it.
                    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(cell, "a=b");
                    QTest::keyClick(cell, Qt::Key_Return);
                    // Said at the cell, not as a fault of the program's.
                    EXPECT_TRUE(WaitFor([&] { return !e.ValueListEditor1->LastRefusal().isEmpty(); }));
                    EXPECT_TRUE(e.ValueListEditor1->LastRefusal().contains("a=b"));
                    EXPECT_TRUE(reports.empty());
                    EXPECT_TRUE(e.isVisible());
                },
                true);
    // The refused name was dropped: the OK pressed after it closes the editor with the list as it
    // was.
    EXPECT_EQ(w->Filters, (std::vector<std::string>{"Texts=*.txt", "Binaries=*.bin", "All=*"}));

    // A hand-edited list with a duplicate name never reaches the editor.
    w->Filters = {"Pics=*.jpg", "PICS=*.png"};
    // No timer is queued here because no dialog may open; the click has to return by itself with
    // the error reported.
    QTest::mouseClick(w->tbtnFileFilter, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\r\ntbtnFileFilterClick\r\n"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("PICS"), std::string::npos) << reports[0];
    EXPECT_EQ(w->Filters, (std::vector<std::string>{"Pics=*.jpg", "PICS=*.png"}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The open cell editor of the grid, if any.
QLineEdit *OpenCell(TfrmEditFileFilters &e)
{
    // An editor whose input has ended can remain as a hidden child until it is deleted, so the
    // first child found might be a stale one. Visibility picks out the one in use.
    for (QLineEdit *cell : e.ValueListEditor1->findChildren<QLineEdit *>())
        if (cell->isVisible())
            return cell;
    return nullptr;
}

TEST_F(FilterCommandsTest, AddAndRemoveButtonsAndNamesThatAreRefused)
{
    auto w = Open();
    EditFilters(*w,
                [&](TfrmEditFileFilters &e) {
                    EXPECT_EQ(e.btnAdd->text(), "Add");
                    EXPECT_EQ(e.btnRemove->text(), "Remove");
                    // Remove takes the current row.
                    e.ValueListEditor1->setCurrentCell(0, 0);
                    QTest::mouseClick(e.btnRemove, Qt::LeftButton);
                    // Add appends a row and starts on its name.
                    QTest::mouseClick(e.btnAdd, Qt::LeftButton);
                    // Three rows less the removed one leave rows 0 and 1, so the added row is
                    // number 2.
                    EXPECT_EQ(e.ValueListEditor1->currentRow(), 2);
                    QLineEdit *cell = OpenCell(e);
                    ASSERT_NE(cell, nullptr);
                    QTest::keyClicks(cell, "Docs");
                    // Tab accepts the name and moves to the pattern column, where the next edit is
                    // opened explicitly.
                    QTest::keyClick(cell, Qt::Key_Tab);
                    e.ValueListEditor1->editItem(e.ValueListEditor1->currentItem());
                    cell = OpenCell(e);
                    ASSERT_NE(cell, nullptr);
                    // The pattern is left in its open cell on purpose: pressing OK must take over
                    // the text still being typed.
                    QTest::keyClicks(cell, "*.doc");
                },
                true);
    EXPECT_EQ(w->Filters, (std::vector<std::string>{"Binaries=*.bin", "All=*", "Docs=*.doc"}));

    // A filter without a name, and a name another row has, are refused at
    // the cell; the dialog stays open.
    EditFilters(*w,
                [&](TfrmEditFileFilters &e) {
                    QTest::mouseClick(e.btnAdd, Qt::LeftButton);
                    QLineEdit *cell = OpenCell(e);
                    ASSERT_NE(cell, nullptr);
                    // Leaves the name empty; the refusal comes later, when OK is pressed.
                    QTest::keyClick(cell, Qt::Key_Tab);
                    e.ValueListEditor1->editItem(e.ValueListEditor1->currentItem());
                    cell = OpenCell(e);
                    ASSERT_NE(cell, nullptr);
                    QTest::keyClicks(cell, "*.x");
                    QTest::mouseClick(e.btnOK, Qt::LeftButton);
                    EXPECT_TRUE(e.isVisible());
                    EXPECT_EQ(e.ValueListEditor1->LastRefusal(), "A filter needs a name.");
                    // The refused OK moves the current cell back to the name of the new fourth
                    // row, where the correction is needed.
                    EXPECT_EQ(e.ValueListEditor1->currentRow(), 3);
                    EXPECT_EQ(e.ValueListEditor1->currentColumn(), 0);

                    e.ValueListEditor1->editItem(e.ValueListEditor1->item(3, 0));
                    cell = OpenCell(e);
                    ASSERT_NE(cell, nullptr);
                    // Collides with "Docs" in spite of the different case. This refusal comes as
                    // soon as the cell is accepted, before any OK.
                    QTest::keyClicks(cell, "docs");
                    QTest::keyClick(cell, Qt::Key_Return);
                    EXPECT_TRUE(WaitFor([&] { return e.ValueListEditor1->LastRefusal().contains("docs"); }));
                    EXPECT_TRUE(e.isVisible());
                    EXPECT_TRUE(reports.empty());
                },
                false);
    EXPECT_EQ(w->Filters, (std::vector<std::string>{"Binaries=*.bin", "All=*", "Docs=*.doc"}));
}

TEST_F(FilterCommandsTest, EditFiltersInTheMenuOpensTheEditorAndOkWritesTheFileAtOnce)
{
    const std::string file = tree.Path("config/DirspanFilters.txt");
    auto w = Open();
    QAction *edit = nullptr;
    // Searched by caption, since its position in the menu depends on the number of stored filters.
    for (QAction *item : FilterMenuItems(*w))
        if (item->text() == "Edit Filters…")
            edit = item;
    ASSERT_NE(edit, nullptr);

    // Meanwhile another program adds a filter of its own.
    WriteFile(file, "Texts=*.txt\r\nBinaries=*.bin\r\nAll=*\r\nMusic=*.mp3\r\n");
    // Shows that the timer really found the editor; a failed assertion in the lambda would not end
    // the test by itself.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<TfrmEditFileFilters *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        opened = true;
        editor->ValueListEditor1->item(0, 0)->setText("Words");
        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
    });
    edit->trigger();
    ASSERT_TRUE(opened);
    EXPECT_EQ(w->Filters, (std::vector<std::string>{"Words=*.txt", "Binaries=*.bin", "All=*"}));
    // On disk while the window is still open, merged with the other
    // program's filter, which is not lost.
    EXPECT_EQ(ReadFile(file), "Words=*.txt\r\nBinaries=*.bin\r\nAll=*\r\nMusic=*.mp3\r\n");
    EXPECT_TRUE(reports.empty());

    // Cancel writes nothing.
    WriteFile(file, "Kept=*.k\r\n");
    EditFilters(*w, [](TfrmEditFileFilters &e) { e.ValueListEditor1->item(0, 0)->setText("Other"); }, false);
    EXPECT_EQ(ReadFile(file), "Kept=*.k\r\n");
}

} // namespace
