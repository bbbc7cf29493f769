/*
 * Opens the error dialog as the program does and checks its look, focus, selection and Submit
 * button, then the addresses it opens. The dialog is modal and blocks its caller, so
 * PresentAndInspect queues the checks beforehand, runs them inside the dialog's event loop and
 * tells whether the dialog was freed. Opened addresses are caught by a ScopedUrlOpener, so no
 * browser is started.
 */
#include "ErrorReport.h"
#include "SiteAddresses.h"
#include "TfrmError.h"
#include "UrlOpener.h"
#include "Version.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The message has a line break of its own, so the tests also cover a report of more than three
// lines.
const std::string kReport = DIRSPAN_VERSION ":Unknown OS Version 6.1 (Build 0)\r\nRefreshForFolder\r\n"
                            "Error setting path: \"/nowhere\"\r\nsecond line of the message";

bool WholeTextSelected(const QPlainTextEdit *memo)
{
    // characterCount includes the paragraph mark that ends each document, hence the minus one:
    // "ab" counts 3 and is wholly selected from 0 to 2. An empty text counts as selected.
    const QTextCursor cursor = memo->textCursor();
    return cursor.selectionStart() == 0 &&
           cursor.selectionEnd() == memo->document()->characterCount() - 1;
}

// Shows the report the way the program does (a modal dialog), runs inspect
// on the dialog once it is up, closes it if inspect did not, and tells
// whether the dialog has freed itself afterwards.
bool PresentAndInspect(QWidget *owner, const std::function<void(TfrmError *)> &inspect)
{
    QPointer<TfrmError> seen;
    // Queued first, because PresentErrorReportInDialog returns only after the dialog has closed.
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<TfrmError *>(QApplication::activeModalWidget());
        // The failure has to be recorded here: a pointer that was never set looks the same as a
        // freed dialog in the result.
        if (!seen)
            return ADD_FAILURE() << "no modal error dialog";
        inspect(seen);
        // seen is tested again because inspect may have closed the dialog. One left open would
        // keep the modal loop, and with it the test, from ending.
        if (seen && seen->isVisible())
            seen->close();
    });
    PresentErrorReportInDialog(owner, kReport);
    // Deletion is posted, and no event loop runs here to carry it out; without this line the
    // dialog would still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seen.isNull();
}

TEST(TfrmError, LooksAsDesignedAndCentresOnItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 60, 632, 486);
    owner.show();
    const bool freed = PresentAndInspect(&owner, [&](TfrmError *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Unexpected Error");
        EXPECT_EQ(dialog->size(), QSize(412, 267));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(dialog->font().family(), "Arial");
        EXPECT_EQ(dialog->font().pixelSize(), 13);
        // Leaves room for rounding: 486 less 267 is 219, which has no whole half.
        EXPECT_LE((dialog->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);

        EXPECT_EQ(dialog->Memo1->toPlainText(),
                  "You have encountered an unexpected error, it would be great if you \n"
                  "would report it to Trelmark by submitting the highlighted text \n"
                  "to the forum.  Just copy the highlighted text, click the \"Submit Bug\" \n"
                  "button and paste into the forum. Please also mention what you were \n"
                  "doing when the error happened.\n"
                  "\n"
                  "Thanks!");
        EXPECT_EQ(dialog->btnSubmitBug->text(), "Submit Bug");
        // The explanation lies beneath the report and the button.
        EXPECT_EQ(dialog->childAt(QPoint(200, 150)), dialog->memErrorMsg->viewport());
        // childAt returns the topmost widget at a point, so this checks the stacking as well as
        // the place. For a text box that widget is its viewport.
        EXPECT_EQ(dialog->childAt(QPoint(200, 248)), dialog->btnSubmitBug);

        // The report is the first focus and the only one Tab reaches.
        EXPECT_EQ(dialog->focusWidget(), dialog->memErrorMsg);
        // With no other widget to go to by Tab, the focus must stay where it is, and the read-only
        // report must not take the key as text.
        QTest::keyClick(dialog->memErrorMsg, Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget(), dialog->memErrorMsg);
        EXPECT_TRUE(dialog->memErrorMsg->isReadOnly());
        EXPECT_EQ(dialog->memErrorMsg->toPlainText(),
                  QString::fromStdString(kReport).replace("\r\n", "\n"));
    });
    EXPECT_TRUE(freed);
}

TEST(TfrmError, ReportStaysWhollySelected)
{
    const bool freed = PresentAndInspect(nullptr, [](TfrmError *dialog) {
        TMemo *report = dialog->memErrorMsg;
        EXPECT_TRUE(WholeTextSelected(report)) << "after show";
        // Ready to be copied: Ctrl+C in the read-only report copies it all.
        QGuiApplication::clipboard()->clear();
        // The clipboard was emptied just before, so text left from earlier cannot make the check
        // pass.
        QTest::keyClick(report, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(kReport).replace("\r\n", "\n"));

        // Drag over part of the report, starting outside the selection (a
        // press inside it would drag the text away instead): while the
        // button is down the selection is partial; the release selects the
        // whole report.
        QWidget *area = report->viewport();
        // textCursor() returns a copy, so the change takes effect only once it is handed back with
        // setTextCursor.
        QTextCursor start = report->textCursor();
        start.clearSelection();
        report->setTextCursor(start);
        // Mouse events go to the viewport, the widget that receives them in a text box, and the
        // positions are in its coordinates.
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(8, 6));
        QTest::mouseMove(area, QPoint(60, 22));
        EXPECT_TRUE(report->textCursor().hasSelection()) << "the drag selected nothing";
        EXPECT_FALSE(WholeTextSelected(report)) << "the drag already selected everything";
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(60, 22));
        EXPECT_TRUE(WholeTextSelected(report)) << "after a drag";

        // A press on the explanation brings the focus back to the report,
        // selected.
        dialog->btnSubmitBug->setFocusPolicy(Qt::StrongFocus);
        // Takes the focus off the report, and the lines below clear its selection, so the checks
        // after the press can pass only if the press brought both back.
        dialog->btnSubmitBug->setFocus();
        QTextCursor cursor = report->textCursor();
        cursor.clearSelection();
        report->setTextCursor(cursor);
        QTest::mousePress(dialog->Memo1->viewport(), Qt::LeftButton, {}, QPoint(30, 20));
        EXPECT_EQ(dialog->focusWidget(), report);
        EXPECT_TRUE(WholeTextSelected(report)) << "after a press on the explanation";
        QTest::mouseRelease(dialog->Memo1->viewport(), Qt::LeftButton, {}, QPoint(30, 20));
    });
    EXPECT_TRUE(freed);
}

TEST(TfrmError, SubmitBugOpensTheForumAndClosesWhateverTheOpenerDoes)
{
    const QString forum = "https://" DIRSPAN_FORUM_HOST "/phpBB2/posting.php?mode=newtopic&f=1";
    // Both passes have the same expectations: a failing opener must not keep the dialog open or
    // change its result.
    for (const bool openerThrows : {false, true}) {
        std::vector<QUrl> opened;
        // Records before it throws, so the address is counted in both passes.
        ScopedUrlOpener recorder([&](const QUrl &url) {
            opened.push_back(url);
            if (openerThrows)
                throw std::runtime_error("no browser");
        });
        // Neither Accepted (1) nor Rejected (0), so a finished signal that never came would show.
        int result = -1;
        const bool freed = PresentAndInspect(nullptr, [&](TfrmError *dialog) {
            QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
            QTest::mouseClick(dialog->btnSubmitBug, Qt::LeftButton);
            // The dialog can still be asked here: closing hides it at once, but its deletion waits
            // for a posted event.
            EXPECT_FALSE(dialog->isVisible());
        });
        ASSERT_EQ(opened.size(), 1u) << "opener throws: " << openerThrows;
        EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), forum);
        EXPECT_EQ(opened[0].host(), DIRSPAN_FORUM_HOST);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_TRUE(freed);
    }
}

TEST(TfrmError, AddressesComeFromTheBuildSettings)
{
    EXPECT_EQ(WebSiteUrl(), QUrl(DIRSPAN_WEB_SITE_URL));
    const QUrl forum = ForumNewTopicUrl();
    EXPECT_EQ(forum.scheme(), "https");
    EXPECT_EQ(forum.path(), "/phpBB2/posting.php");
    EXPECT_EQ(forum.query(), "mode=newtopic&f=1");

    // The recorder is gone with its guard; the real opener is back.
    std::vector<QUrl> opened;
    {
        // The end of inner must bring back outer, not the default opener. Were inner still in
        // place, OpenUrl would reach its throw; were the default back, opened would stay empty.
        ScopedUrlOpener outer([&](const QUrl &url) { opened.push_back(url); });
        {
            ScopedUrlOpener inner([](const QUrl &) { throw std::logic_error("inner"); });
        }
        OpenUrl(WebSiteUrl());
    }
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
