#pragma once
#include "DiskActs.h"
#include "FolderIdentity.h"
#include "StallTime.h"
#include "Trash.h"
#include "TreeJob.h"

#include <QElapsedTimer>
#include <QObject>
#include <QMenu>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TBar;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class TDeleteProgress;
class TWindowPort;

// What the user can do with a folder where Dirspan shows it: the context
// menu of the tree's folders and of the focused bar, Delete, Shift+Delete,
// and Undo (Ctrl+Z) of the last move to the trash.
//
// Every action acts on the folder as it was when the menu opened or the key
// was pressed: its path, device and inode, checked again just before acting.
// A folder renamed, replaced or removed in between is left alone, with a
// message; so is any folder while a count is under way.
class TFolderActions : public QObject {
    Q_OBJECT

public:
    explicit TFolderActions(TWindowPort &window);

    // The folder an action is for, taken when it was asked for.
    struct TTarget {
        std::string Path;
        bool LooseFiles = false; // the loose-files bar: its folder, nothing destructive
        bool FromTree = false;
        bool Captured = false;
        TFolderIdentity Identity;
        std::string CaptureWhy; // why there is no identity
    };

    // The targets as they are now: the tree's selected folder, the bar that
    // has the keyboard focus. Empty when there is none.
    std::optional<TTarget> TreeTarget() const;
    std::optional<TTarget> FocusedBarTarget() const;
    std::optional<TTarget> BarTarget(const TBar &bar) const;

    // The right button on a bar: the bar becomes the current one, as the
    // keyboard would make it, and its menu opens under the pointer.
    void ShowBarMenu(TBar &bar, const QPoint &globalPos);

    // Opens the context menu for the target at a point of the screen.
    void ShowMenu(const TTarget &target, const QPoint &globalPos);

    void Analyse(const TTarget &target);
    void OpenInFileManager(const TTarget &target);
    void OpenTerminal(const TTarget &target);
    void CopyPath(const TTarget &target);
    // Asks first when the program runs as root ("TrashConfirmation"); the
    // dialog's default button is Cancel.
    void MoveToTrash(const TTarget &target);
    // Asks first ("DeleteConfirmation"); the dialog's default button is Cancel.
    // What the folder holds is counted for the question, and the folder then
    // removed, each on a thread of its own (TTreeJob) while the window goes
    // on answering: "DeleteProgress" shows how far it got, and its Cancel
    // stops between two entries. A folder that gives no answer for the
    // window's stall setting is given up on: "not responding", and nothing
    // more is done.
    void AskDeletePermanently(const TTarget &target);
    void UndoTrash();

    // The menu now open (object name "pmnuFolder"), the question now open
    // ("TrashConfirmation", "DeleteConfirmation"), the note after a trash
    // ("panNote").
    QMenu *OpenMenu() const { return menu_; }
    QMessageBox *OpenConfirmation() const { return confirmation_; }
    QFrame *Note() const { return note_; }
    QLabel *NoteLabel() const { return noteLabel_; }
    QToolButton *UndoButton() const { return undoButton_; }
    // Whether a count or a removal for Delete Permanently is under way, and
    // its progress window (shown after a moment); null when none.
    bool Busy() const { return job_ != nullptr; }
    TDeleteProgress *Progress() const;

    // The window closes: a delete under way is cancelled and waited for
    // (between two entries; not past the stall time), the cache is told what
    // was removed, and standard error says how far it got.
    void StopForClose();

    // The trash and the refusals act for these places; tests put their own.
    TActPlaces Places;
    // Test seams: the threads' maker (std::thread when empty), a call before
    // each entry of a count or removal (TTreeProgress::BeforeEntry).
    TThreadFactory ThreadFactory;
    std::function<void()> BeforeEntry;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildNote();
    void ConnectKeys();
    // Why the target must not be moved or deleted now; empty when it may.
    std::string WhyNot(const TTarget &target) const;
    void ShowMessage(const char *name, const QString &text, const std::string &path,
                     const QString &details = QString());
    // One question at a time, Cancel the default: yes() runs only when the
    // user chose the button act (object name actName).
    void Ask(const char *name, const QString &question, const QString &details, const QString &act,
             const char *actName, const std::function<void()> &yes);
    static QString CountUnderWay();
    void TrashNow(const TTarget &target);
    void DeletePermanently(const TTarget &target, std::int64_t names);
    // The count, then the question, then the removal: one job at a time.
    enum class TPhase { Tally, Removal };
    bool StartJob(TPhase phase, const TTarget &target, std::int64_t names);
    void PollJob();
    void EndJob(bool stalled);
    void AskWithTally(const TTarget &target, const TTreeTally &tally);
    void Removed(const TTarget &target, const TRemoveOutcome &outcome, std::int64_t names,
                 const std::string &notResponding);
    // After the folder left the disk (the engine has brought the cache up
    // to date): the view is shown again, answered from the cache.
    void FolderLeft(const std::string &path);
    void ShowNote(const QString &text, bool undo);

    TWindowPort &w_;
    QPointer<QMenu> menu_;
    QPointer<QMessageBox> confirmation_;
    QFrame *note_ = nullptr;
    QLabel *noteLabel_ = nullptr;
    QToolButton *undoButton_ = nullptr;

    // The last folder moved to the trash, for Undo.
    std::optional<TDiskActs::TTrashed> lastTrash_;

    // The count or removal under way.
    std::unique_ptr<TTreeJob> job_;
    TPhase phase_ = TPhase::Tally;
    TTarget jobTarget_;
    std::int64_t jobNames_ = 0; // what the count found, for "of …"
    QElapsedTimer jobClock_;
    QTimer *poll_ = nullptr;
    QPointer<TDeleteProgress> progress_;
};
