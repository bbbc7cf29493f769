/*
 * Builds and drives the fixed-size error dialog, whose aim is to keep the whole report selected
 * for copying. The constructor leaves memErrorMsg empty, so the report has to be put in from
 * outside. Showing the dialog focuses the report, and a press on the explanation or a mouse
 * release in the report selects all of it again. Submit Bug opens the forum page and closes the
 * dialog, which then deletes itself, so it must be created with new.
 */
#include "TfrmError.h"

#include "SiteAddresses.h"
#include "UrlOpener.h"

#include <QCloseEvent>
#include <QFont>
#include <QPalette>
#include <QPushButton>

TfrmError::TfrmError(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(tr("Unexpected Error"));
    setFixedSize(412, 267);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    setFont(arial);
    // Freed once closed, whichever way it closes: close box, Escape or
    // Submit Bug. Its opener never touches it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    btnSubmitBug = new QPushButton(tr("Submit Bug"), this);
    btnSubmitBug->setObjectName(QStringLiteral("btnSubmitBug"));
    btnSubmitBug->setGeometry(148, 236, 112, 25);
    // A click leaves the focus in the report, so copying by keyboard still works afterwards.
    btnSubmitBug->setFocusPolicy(Qt::NoFocus);
    // QDialog makes buttons auto-default; left so, Enter could press this one and close the
    // dialog.
    btnSubmitBug->setAutoDefault(false);
    connect(btnSubmitBug, &QPushButton::clicked, this, [this] { btnSubmitBugClick(); });

    memErrorMsg = new TMemo(this);
    memErrorMsg->setObjectName(QStringLiteral("memErrorMsg"));
    memErrorMsg->setGeometry(4, 128, 404, 101);
    memErrorMsg->setReadOnly(true);
    // Read-only, yet the keyboard can still move through and copy the report.
    memErrorMsg->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memErrorMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memErrorMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memErrorMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memErrorMsg->setTabChangesFocus(true);
    memErrorMsg->setFocusPolicy(Qt::StrongFocus);
    // The report stays visibly selected while the focus is elsewhere.
    QPalette reportPalette = memErrorMsg->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        reportPalette.setColor(QPalette::Inactive, role, reportPalette.color(QPalette::Active, role));
    memErrorMsg->setPalette(reportPalette);
    memErrorMsg->OnMouseUp = [this](QMouseEvent *event) { memErrorMsgMouseUp(event); };

    Memo1 = new TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Covers the dialog from 8 down to 267 at full width, so it also lies under the report and the
    // button. The lower() call below keeps it beneath them.
    Memo1->setGeometry(0, 8, 412, 259);
    Memo1->setReadOnly(true);
    // The text cannot be selected, but presses still reach OnMouseDown.
    Memo1->setTextInteractionFlags(Qt::NoTextInteraction);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setContextMenuPolicy(Qt::NoContextMenu);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Set on the viewport, the child widget that is really under the mouse in a scroll area.
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    QPalette labelPalette = Memo1->palette();
    // The text background takes the window colour in all three groups, so the box looks like a
    // plain label whether or not the dialog is active.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        labelPalette.setColor(group, QPalette::Base, labelPalette.color(group, QPalette::Window));
    Memo1->setPalette(labelPalette);
    Memo1->setPlainText(ExplanationText());
    Memo1->OnMouseDown = [this](QMouseEvent *event) { Memo1MouseDown(event); };
    Memo1->lower();

    setTabOrder(memErrorMsg, memErrorMsg);
}

// This text is also the key that tr finds translations by, so a changed wording needs its
// translations updated.
QString TfrmError::ExplanationText()
{
    return tr(
        "You have encountered an unexpected error, it would be great if you \n"
        "would report it to Trelmark by submitting the highlighted text \n"
        "to the forum.  Just copy the highlighted text, click the \"Submit Bug\" \n"
        "button and paste into the forum. Please also mention what you were \n"
        "doing when the error happened.\n"
        "\n"
        "Thanks!");
}

void TfrmError::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmError::closeEvent(QCloseEvent *event)
{
    // The base class goes first, so the accept in FormClose has the last word on the event.
    QDialog::closeEvent(event);
    FormClose(event);
}

void TfrmError::FormShow()
{
    memErrorMsg->setFocus();
}

void TfrmError::FormClose(QCloseEvent *event)
{
    // Closing is always allowed; freeing follows from WA_DeleteOnClose.
    event->accept();
}

void TfrmError::Memo1MouseDown(QMouseEvent *)
{
    // Memo1 takes no focus itself; moving it to the report lets the copy shortcut act on the
    // selected text at once.
    memErrorMsg->setFocus();
    memErrorMsg->selectAll();
}

// Runs after the base class has handled the release, so a drag over a few words still ends with
// everything selected. A selection made by keyboard is left alone.
void TfrmError::memErrorMsgMouseUp(QMouseEvent *)
{
    // Whatever the mouse selected, the whole report is what gets copied.
    memErrorMsg->selectAll();
}

void TfrmError::btnSubmitBugClick()
{
    // A browser that fails to start is no reason to keep the dialog open.
    try {
        // The result is dropped as well, so false closes the dialog just as an exception does.
        OpenUrl(ForumNewTopicUrl());
    } catch (...) {
    }
    // Comes last, because closing leads to the dialog's deletion.
    done(QDialog::Accepted);
}
