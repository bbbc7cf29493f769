#pragma once
#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

// How far a Delete Permanently has got, over the window ("DeleteProgress"):
// what it does ("lblDeleteWhat"), its counts ("lblDeleteCounts"), a bar and
// Cancel ("btnCancelDelete"). Escape and the close box are Cancel too. It
// stays until its owner closes it with Finish(), once the work has stopped.
class TDeleteProgress : public QDialog {
    Q_OBJECT

public:
    explicit TDeleteProgress(QWidget *window);

    void SetWhat(const QString &what);
    // total 0: a bar that only shows something is going on.
    void SetCounts(const QString &counts, std::int64_t done, std::int64_t total);
    void Finish();

    QLabel *What() const { return what_; }
    QLabel *Counts() const { return counts_; }
    QPushButton *CancelButton() const { return cancel_; }

signals:
    void CancelRequested();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *what_;
    QLabel *counts_;
    QProgressBar *bar_;
    QPushButton *cancel_;
    bool finished_ = false;
};
