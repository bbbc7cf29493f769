/*
 * Drives a ValueListEditor the way a user would, through key presses and open cell editors, and
 * checks the rows shown, the current row, the lines given back and the errors reported. Small
 * helpers find the open editor, type and press keys; the fixture holds the grid and collects its
 * errors. A table of cases covers keys and editing, and two more tests cover loading and reading
 * back lines. Commits and refusals arrive through the event loop, so results are checked after
 * Settle().
 */
#include "ValueListEditor.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// The rows as the user sees them, "name=value", empty rows included.
Lines Rows(const ValueListEditor &grid)
{
    Lines rows;
    for (int row = 0; row < grid.rowCount(); ++row)
        rows.push_back((grid.item(row, 0)->text() + "=" + grid.item(row, 1)->text()).toStdString());
    return rows;
}

// Gives the visible cell editor, or nullptr when no cell is being edited. Qt hides a closed editor
// and deletes it later, so a hidden one may still be among the children and must not count as
// open.
QLineEdit *OpenEditor(ValueListEditor &grid)
{
    for (QLineEdit *editor : grid.findChildren<QLineEdit *>()) {
        if (!editor->isHidden())
            return editor;
    }
    return nullptr;
}

// Return in a cell editor commits from the event loop, and a refusal is
// reported from there once more; lets both happen.
void Settle()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// A key as the user presses it: into the cell editor when one is open.
void Press(ValueListEditor &grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = OpenEditor(grid);
    // The cast gives both branches of the conditional one type, since QLineEdit and
    // ValueListEditor pointers do not convert to each other.
    QTest::keyClick(target != nullptr ? target : static_cast<QWidget *>(&grid), key, modifiers);
}

// Types into the current cell, leaving the editor open.
void Type(ValueListEditor &grid, const QString &text)
{
    // Works on the current cell, so callers set that first. setText() replaces the whole text at
    // once, and nothing is committed here.
    grid.editItem(grid.currentItem());
    QLineEdit *editor = OpenEditor(grid);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
}

// Moves to the cell, replaces its text and presses Return. The commit may still be waiting when
// this returns, so call Settle() before looking at the result.
void EditCell(ValueListEditor &grid, int row, int column, const QString &text)
{
    grid.setCurrentCell(row, column);
    Type(grid, text);
    Press(grid, Qt::Key_Return);
}

class ValueListEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Refusals are collected as text, so a test can check both how many came and what they
        // say.
        grid_.SetErrorHandler([this](const std::exception &e) { errors_.push_back(e.what()); });
        grid_.resize(319, 255);
        grid_.show();
    }

    ValueListEditor grid_;
    std::vector<std::string> errors_;
};

// One scenario: load start, put the cursor in the name column of startRow, run act, then compare.
// The fields rows and strings differ on purpose: a blank row made by Insert or Down shows in the
// grid but is left out of the lines, while a blank one that was loaded is expected back.
struct KeyCase {
    const char *what;
    Lines start;
    int startRow;
    std::function<void(ValueListEditor &)> act;
    // Compared only when no editor is open after act.
    Lines rows;
    int currentRow;
    Lines strings;
    const char *error; // text the one refusal must mention, or nullptr
};

TEST_F(ValueListEditorTest, KeyboardAndEditingRules)
{
    auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Captures by copy, because key and modifiers are parameters that are gone by the time the
        // case runs.
        return [=](ValueListEditor &grid) { Press(grid, key, modifiers); };
    };
    const KeyCase cases[] = {
        {"Insert adds an empty row above a named row", {"A=1", "B=2"}, 1, press(Qt::Key_Insert),
         {"A=1", "=", "B=2"}, 1, {"A=1", "B=2"}, nullptr},
        {"Insert does nothing on a row without a name", {"=1", "B=2"}, 0, press(Qt::Key_Insert),
         {"=1", "B=2"}, 0, {"=1", "B=2"}, nullptr},
        {"Down on the last named row appends one", {"A=1"}, 0, press(Qt::Key_Down),
         {"A=1", "="}, 1, {"A=1"}, nullptr},
        {"Down on a last row without a name does nothing", {"A=1", "=2"}, 1, press(Qt::Key_Down),
         {"A=1", "=2"}, 1, {"A=1", "=2"}, nullptr},
        {"Down above the last row only moves", {"A=1", "B=2"}, 0, press(Qt::Key_Down),
         {"A=1", "B=2"}, 1, {"A=1", "B=2"}, nullptr},
        {"Ctrl+Delete deletes the current row", {"A=1", "B=2", "C=3"}, 1,
         press(Qt::Key_Delete, Qt::ControlModifier), {"A=1", "C=3"}, 1, {"A=1", "C=3"}, nullptr},
        {"Deleting the only row leaves a blank one", {"A=1"}, 0, press(Qt::Key_Delete, Qt::ControlModifier),
         {"="}, 0, {}, nullptr},
        {"Delete alone deletes no row", {"A=1", "B=2"}, 0, press(Qt::Key_Delete),
         {"A=1", "B=2"}, 0, {"A=1", "B=2"}, nullptr},
        {"An empty row is dropped when the cursor leaves it", {"A=1", "=", "C=3"}, 1, press(Qt::Key_Down),
         {"A=1", "C=3"}, 1, {"A=1", "C=3"}, nullptr},
        {"An appended row left empty is dropped",
         {"A=1"},
         0,
         [](ValueListEditor &grid) {
             // Down appends row 1 and Up leaves it while still empty, so the grid goes from one
             // row to two and back to one.
             Press(grid, Qt::Key_Down);
             Press(grid, Qt::Key_Up);
         },
         {"A=1"}, 0, {"A=1"}, nullptr},
        {"A name being typed counts for Down",
         {"A=1"},
         0,
         [](ValueListEditor &grid) {
             // The second Down goes to the open editor. "B" has to be committed before the grid
             // asks whether the last row has a name; otherwise row 1 would count as nameless and
             // no row 2 would follow.
             Press(grid, Qt::Key_Down);
             Type(grid, "B");
             Press(grid, Qt::Key_Down);
         },
         {"A=1", "B=", "="}, 2, {"A=1", "B="}, nullptr},
        {"A name being typed counts for Insert",
         {"A=1"},
         0,
         [](ValueListEditor &grid) {
             // "B" is committed first, then the blank row goes in above it: "B" moves to row 2 and
             // the cursor stays on row 1.
             Press(grid, Qt::Key_Down);
             Type(grid, "B");
             Press(grid, Qt::Key_Insert);
         },
         {"A=1", "=", "B="}, 1, {"A=1", "B="}, nullptr},
        {"A name another row has is refused", {"A=1", "B=2", "C=3"}, 0,
         [](ValueListEditor &grid) { EditCell(grid, 1, 0, "c"); },
         {"A=1", "B=2", "C=3"}, 1, {"A=1", "B=2", "C=3"}, "\"c\""},
        {"A name with = is refused", {"A=1", "B=2"}, 0,
         [](ValueListEditor &grid) { EditCell(grid, 0, 0, "x=y"); },
         {"A=1", "B=2"}, 0, {"A=1", "B=2"}, "\"x=y\""},
        {"A refused name on a new row leaves it empty, and it goes",
         {"A=1"},
         0,
         [](ValueListEditor &grid) {
             // "a" clashes with "A" because names are compared without regard to case. The refusal
             // leaves row 1 empty, and Up then drops it.
             Press(grid, Qt::Key_Down);
             Type(grid, "a");
             Press(grid, Qt::Key_Up);
         },
         {"A=1"}, 0, {"A=1"}, "\"a\""},
        {"An empty name is refused", {"=1", "B=2"}, 0,
         [](ValueListEditor &grid) { EditCell(grid, 1, 0, ""); },
         {"=1", "B=2"}, 1, {"=1", "B=2"}, "needs a name"},
        {"Add appends a row and edits its name",
         {"A=1"},
         0,
         [](ValueListEditor &grid) {
             // The editor may still be open at the check, so "B" is missing from the expected
             // rows; Strings() commits it and gives "B=".
             grid.AddFilterRow();
             Type(grid, "B");
         },
         {"A=1", "="}, 1, {"A=1", "B="}, nullptr},
        {"Add on an empty last row stays on it", {"A=1", "="}, 0, [](ValueListEditor &grid) { grid.AddFilterRow(); },
         {"A=1", "="}, 1, {"A=1", "="}, nullptr},
        {"Remove deletes the current row", {"A=1", "B=2", "C=3"}, 2,
         [](ValueListEditor &grid) { grid.RemoveCurrentRow(); }, {"A=1", "B=2"}, 1, {"A=1", "B=2"}, nullptr},
        {"Remove drops a name being typed with its row",
         {"A=1", "B=2"},
         0,
         [](ValueListEditor &grid) {
             // Committing "a" would be refused as a repeat of "A". Expecting no error proves that
             // the removal discards the edit instead of committing it.
             grid.setCurrentCell(1, 0);
             Type(grid, "a");
             grid.RemoveCurrentRow();
         },
         {"A=1"}, 0, {"A=1"}, nullptr},
        {"A row may change the case of its own name", {"A=1", "B=2"}, 0,
         [](ValueListEditor &grid) { EditCell(grid, 0, 0, "a"); },
         {"a=1", "B=2"}, 0, {"a=1", "B=2"}, nullptr},
        {"Values are free", {"A=1", "B=2"}, 0,
         [](ValueListEditor &grid) { EditCell(grid, 0, 1, "*.x=y;B"); },
         {"A=*.x=y;B", "B=2"}, 0, {"A=*.x=y;B", "B=2"}, nullptr},
        {"An edit in progress is part of the lines", {"A=1"}, 0,
         [](ValueListEditor &grid) {
             // The value stays uncommitted, so the grid still holds "A=1" until Strings() is
             // called.
             grid.setCurrentCell(0, 1);
             Type(grid, "*.new");
         },
         {"A=1"}, 0, {"A=*.new"}, nullptr},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one grid and one error list, so both are reset before each case.
        errors_.clear();
        grid_.SetStrings(c.start);
        grid_.setCurrentCell(c.startRow, 0);

        c.act(grid_);
        Settle();

        // A refusal must have been delivered by now, not left waiting to surface in the next case.
        EXPECT_FALSE(grid_.ErrorPending());
        if (c.error == nullptr) {
            EXPECT_TRUE(errors_.empty()) << ::testing::PrintToString(errors_);
        } else {
            // Exactly one: the same refusal reported twice fails the case. The loop below copes
            // with an empty list, which indexing would not.
            EXPECT_EQ(errors_.size(), 1u);
            for (const std::string &error : errors_)
                EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        if (OpenEditor(grid_) == nullptr) { // Strings() commits an open edit
            EXPECT_EQ(Rows(grid_), c.rows);
        }
        // Read before Strings(), which may commit an edit and so change the grid.
        EXPECT_EQ(grid_.currentRow(), c.currentRow);
        EXPECT_EQ(grid_.Strings(), c.strings);
    }
}

// A repeated name must throw ValueListError and leave the grid's earlier content untouched.
TEST_F(ValueListEditorTest, RefusesAListWithARepeatedName)
{
    struct Case {
        Lines lines;
        const char *named;
    };
    // The error must quote the later spelling, so "IMAGES" is expected and not "Images". The last
    // case needs case folding beyond ASCII.
    const Case cases[] = {
        {{"Images=*.jpg", "Music=*.mp3", "IMAGES=*.png"}, "\"IMAGES\""},
        {{"Docs", "docs=*.txt"}, "\"docs\""},                        // a line without "=" is all name
        {{"\xC3\x84pfel=1", "\xC3\xA4pfel=2"}, "\"\xC3\xA4pfel\""}, // Äpfel, äpfel
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named);
        // Known content to find again after the refusal; a list loaded halfway would show up as a
        // difference.
        grid_.SetStrings({"Kept=*"});
        try {
            grid_.SetStrings(c.lines);
            ADD_FAILURE() << "no error";
        } catch (const ValueListError &e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        EXPECT_EQ(grid_.Strings(), Lines{"Kept=*"});
    }
    // Empty names may repeat.
    EXPECT_NO_THROW(grid_.SetStrings({"=1", "=2", ""}));
}

// Each line is split at its first "=", so "a=b=c" becomes the name "a" and the value "b=c".
TEST_F(ValueListEditorTest, LinesComeBackInRowOrder)
{
    // In the seventh line the \xE9 bytes are not valid UTF-8, so its name cannot simply be rebuilt
    // from the displayed text.
    const Lines lines = {"Images=*.jpg;*.gif", "a=b=c", "=x", "", "no equals",
                         "\xC3\x9Cml=*.u", "\xE9t\xE9=*.txt", "Music=*.mp3"};
    grid_.SetStrings(lines);
    // Stops the test here on a wrong count, since item() gives a null pointer for a row that does
    // not exist.
    ASSERT_EQ(grid_.rowCount(), 8);
    EXPECT_EQ(grid_.item(1, 1)->text(), "b=c");
    EXPECT_EQ(grid_.item(4, 0)->text(), "no equals");
    EXPECT_EQ(grid_.item(5, 0)->text(), QString::fromUtf8("\xC3\x9Cml"));

    // Only the fourth and fifth lines differ from the input: a line without "=" gains one at its
    // end.
    const Lines expected = {"Images=*.jpg;*.gif", "a=b=c", "=x", "=", "no equals=",
                            "\xC3\x9Cml=*.u", "\xE9t\xE9=*.txt", "Music=*.mp3"};
    EXPECT_EQ(grid_.Strings(), expected);

    // Text that is not UTF-8 survives an edit of the other cell of its row.
    EditCell(grid_, 6, 1, "*.doc");
    Settle();
    EXPECT_EQ(grid_.Strings()[6], "\xE9t\xE9=*.doc");
}

} // namespace
