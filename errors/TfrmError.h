#pragma once
#include <QDialog>
#include <QString>

#include "TMemo.h"

class QCloseEvent;
class QMouseEvent;
class QPushButton;
class QShowEvent;

// The unexpected-error dialog: an explanation, the error report selected and
// ready to be copied, and a button that opens the support forum. Each dialog
// frees itself once closed.
class TfrmError : public QDialog {
    Q_OBJECT

public:
    explicit TfrmError(QWidget *owner = nullptr);

    QPushButton *btnSubmitBug;
    TMemo *memErrorMsg; // the report
    TMemo *Memo1;       // the explanation, used as a label

    // The explanation Memo1 holds, one line per entry.
    static QString ExplanationText();

    void FormClose(QCloseEvent *event);
    void btnSubmitBugClick();
    void FormShow();
    void Memo1MouseDown(QMouseEvent *event);
    void memErrorMsgMouseUp(QMouseEvent *event);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
