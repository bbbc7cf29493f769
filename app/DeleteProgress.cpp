/*
 * Shows the progress of a deletion in a window-modal dialog and passes on the wish to cancel. The
 * button, Escape and the close box all end in reject(), which emits CancelRequested but leaves the
 * dialog open. The owner feeds it through SetWhat and SetCounts, and calls Finish() when the work
 * has stopped.
 */
#include "DeleteProgress.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TDeleteProgress::TDeleteProgress(QWidget *window) : QDialog(window)
{
    setObjectName("DeleteProgress");
    setWindowTitle(window->windowTitle());
    // The window goes on drawing and answering; only its commands wait.
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    what_ = new QLabel(this);
    what_->setObjectName("lblDeleteWhat");
    what_->setTextFormat(Qt::PlainText);
    what_->setWordWrap(true);
    column->addWidget(what_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("barDeleteProgress");
    bar_->setTextVisible(false);
    bar_->setRange(0, 0);
    column->addWidget(bar_);
    counts_ = new QLabel(this);
    counts_->setObjectName("lblDeleteCounts");
    counts_->setTextFormat(Qt::PlainText);
    column->addWidget(counts_);
    auto *buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName("btnCancelDelete");
    connect(cancel_, &QPushButton::clicked, this, &TDeleteProgress::reject);
    column->addWidget(buttons);
    setMinimumWidth(420);
}

void TDeleteProgress::SetWhat(const QString &what)
{
    what_->setText(what);
}

void TDeleteProgress::SetCounts(const QString &counts, std::int64_t done, std::int64_t total)
{
    counts_->setText(counts);
    if (total <= 0) {
        bar_->setRange(0, 0);
        return;
    }
    // The bar in thousandths: counts past what an int holds.
    bar_->setRange(0, 1000);
    // With 1,500 of 6,000 done the bar stands at 250; a done count beyond the total is held at
    // 1000.
    bar_->setValue(static_cast<int>(std::min<std::int64_t>(1000, done * 1000 / total)));
}

void TDeleteProgress::Finish()
{
    // Set before hiding, so that a late close or Escape no longer asks for a cancel. Deletion
    // waits for the event loop, but the owner should drop its pointer now.
    finished_ = true;
    hide();
    deleteLater();
}

void TDeleteProgress::reject()
{
    if (finished_)
        return;
    // QDialog::reject() is deliberately not called, as it would hide the dialog while the work is
    // still stopping.
    cancel_->setEnabled(false);
    cancel_->setText(tr("Stopping\u2026"));
    emit CancelRequested();
}

void TDeleteProgress::closeEvent(QCloseEvent *event)
{
    if (finished_) {
        event->accept();
        return;
    }
    event->ignore();
    reject();
}
