/*
 * Drives the filter dialog through its public widgets and checks its layout, its modal results and
 * what OK does with an unfinished cell edit. A test builds a fresh dialog, shows or opens it, and
 * then acts on the grid and buttons as a user would. Resizes and refused names take full effect
 * only after events are processed, so processEvents comes between such an act and the checks that
 * depend on it.
 */
#include "EditFileFilters.h"
#include "ValueListEditor.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(EditFileFilters, LayoutAndItsBehaviourOnResize)
{
    TfrmEditFileFilters dialog;
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "Edit File Filters");
    EXPECT_EQ(dialog.size(), QSize(319, 296));
    // No narrower than the buttons in a row: at 300 the last two touched.
    EXPECT_EQ(dialog.minimumSize(), QSize(301, 200));
    EXPECT_EQ(dialog.font().family(), "Arial");
    EXPECT_EQ(dialog.font().pixelSize(), 13);
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint));

    ValueListEditor &grid = *dialog.ValueListEditor1;
    EXPECT_EQ(grid.geometry(), QRect(0, 0, 319, 255));
    EXPECT_EQ(dialog.Panel1->geometry(), QRect(0, 255, 319, 41));
    // Button positions count from the panel's corner, not the dialog's: y 8 here is 255 + 8 = 263
    // down the dialog.
    EXPECT_EQ(dialog.btnOK->geometry(), QRect(8, 8, 75, 25));
    EXPECT_EQ(dialog.btnCancel->geometry(), QRect(237, 8, 75, 25));
    EXPECT_EQ(dialog.btnOK->text(), "OK");
    EXPECT_EQ(dialog.btnCancel->text(), "Cancel");
    EXPECT_TRUE(dialog.btnOK->isDefault());

    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Filter Name");
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Filter");
    EXPECT_EQ(grid.columnWidth(0), 115);
    // A new grid has a single empty row, so two lines are loaded to give row 1 a height to
    // measure.
    grid.SetStrings({"Images=*.jpg", "Music=*.mp3"});
    EXPECT_EQ(grid.rowHeight(1), 20);
    EXPECT_TRUE(grid.tabKeyNavigation());

    dialog.resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.geometry(), QRect(0, 0, 500, 359));
    EXPECT_EQ(dialog.btnOK->geometry(), QRect(8, 8, 75, 25));
    // Cancel follows the right edge: its left side stays 319 - 237 = 82 pixels from it, which
    // leaves 7 beyond its width of 75.
    EXPECT_EQ(dialog.btnCancel->geometry(), QRect(500 - 82, 8, 75, 25));
    // The value column takes the width the name column leaves.
    EXPECT_EQ(grid.columnWidth(0), 115);
    // At the first width the column had at most 319 - 115 - 10 = 194, the 10 being the least width
    // of the row header, so passing 198 takes real growth.
    EXPECT_GT(grid.columnWidth(1), 198);
}

TEST(EditFileFilters, TheButtonsMakeRoomForALargerFont)
{
    for (const int points : {9, 14, 20, 28}) {
        SCOPED_TRACE(points);
        TfrmEditFileFilters dialog;
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(points);
        dialog.setFont(font);
        dialog.show();
        // At its smallest too: the dialog cannot be made so narrow that they
        // overlap.
        for (const QSize size : {dialog.size(), dialog.minimumSize(), QSize(1, 1)}) {
            dialog.resize(size);
            QCoreApplication::processEvents();
            const std::vector<QPushButton *> buttons{dialog.btnOK, dialog.btnAdd, dialog.btnRemove, dialog.btnCancel};
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const QPushButton *button = buttons[i];
                const QFontMetrics metrics(button->font());
                EXPECT_GE(button->width(), metrics.horizontalAdvance(button->text())) << button->text().toStdString();
                EXPECT_GE(button->height(), metrics.height()) << button->text().toStdString();
                EXPECT_TRUE(dialog.Panel1->rect().contains(button->geometry())) << button->text().toStdString();
                for (std::size_t j = i + 1; j < buttons.size(); ++j)
                    EXPECT_FALSE(button->geometry().intersects(buttons[j]->geometry()))
                        << button->text().toStdString() << " and " << buttons[j]->text().toStdString();
            }
            EXPECT_TRUE(dialog.rect().contains(dialog.Panel1->geometry()));
            EXPECT_GT(dialog.ValueListEditor1->height(), 0);
        }
    }
}

TEST(EditFileFilters, ModalResults)
{
    struct Case {
        const char *what;
        std::function<void(TfrmEditFileFilters &)> close;
        int result;
    };
    // QDialog's own Rejected is 0, so the 2 for the ways of cancelling is this dialog's own value.
    // Enter and Esc are sent to the grid with no cell being edited, so they must find their way
    // from there to the dialog.
    const Case cases[] = {
        {"OK", [](TfrmEditFileFilters &d) { d.btnOK->click(); }, 1},
        {"Enter", [](TfrmEditFileFilters &d) { QTest::keyClick(d.ValueListEditor1, Qt::Key_Return); }, 1},
        {"Cancel", [](TfrmEditFileFilters &d) { d.btnCancel->click(); }, 2},
        {"Esc", [](TfrmEditFileFilters &d) { QTest::keyClick(d.ValueListEditor1, Qt::Key_Escape); }, 2},
        {"close box", [](TfrmEditFileFilters &d) { d.close(); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmEditFileFilters dialog;
        dialog.ValueListEditor1->SetStrings({"Images=*.jpg"});
        // Unlike exec(), open() returns at once, so the test itself can go on to close the dialog.
        dialog.open();
        c.close(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
    }
}

TEST(EditFileFilters, OkTakesWhatIsBeingTypedUnlessItIsRefused)
{
    TfrmEditFileFilters dialog;
    ValueListEditor &grid = *dialog.ValueListEditor1;
    std::vector<std::string> errors;
    grid.SetErrorHandler([&](const std::exception &e) { errors.push_back(e.what()); });
    grid.SetStrings({"Images=*.jpg", "Music=*.mp3"});
    dialog.open();

    auto type = [&](int row, int column, const QString &text) {
        grid.setCurrentCell(row, column);
        grid.editItem(grid.currentItem());
        QLineEdit *editor = nullptr;
        // A closed editor can linger as a hidden child until the event loop deletes it, so the
        // visible one is taken. Its text is set but not committed, which leaves the edit in
        // progress for OK to deal with.
        for (QLineEdit *e : grid.findChildren<QLineEdit *>()) {
            if (!e->isHidden())
                editor = e;
        }
        // A failed ASSERT leaves just this lambda; the test body would carry on.
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
    };

    // A refused name keeps the dialog open until the refusal is shown.
    type(1, 0, "IMAGES");
    // IMAGES equals Images but for letter case, so the commit is refused and its report queued,
    // with ErrorPending() true meanwhile.
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    // Runs the queued report, which brings the pending count back to 0 and calls the handler.
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(grid.Strings(), (Lines{"Images=*.jpg", "Music=*.mp3"}));

    // Values are not checked as names are, so this edit commits and, with no refusal pending, OK
    // can close the dialog.
    type(1, 1, "*.ogg");
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(grid.Strings(), (Lines{"Images=*.jpg", "Music=*.ogg"}));
}

} // namespace
