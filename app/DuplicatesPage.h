#pragma once
#include "DuplicateActs.h"
#include "DuplicateSearch.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTreeView;
class TWindowPort;

// The page of copies ("Duplicates", Ctrl+4): the matching files under the
// working folder whose bytes are equal, found when the user asks (it reads
// the files' contents), as a tree of the folders by the space their extra
// copies take, and the groups of the folder chosen. Each group keeps one
// copy, the oldest unless the user picks another; the others can go to
// the trash (Undo brings them back) or become hard links or clones of it.
class TDuplicatesPage : public QObject {
    Q_OBJECT

public:
    TDuplicatesPage(TWindowPort &window, QTabWidget *pages);

    QWidget *Page;
    QPushButton *btnFindDuplicates;
    QLabel *lblDuplicates;       // what the search found, or why there is none
    QTreeView *tvDuplicateFolders;
    QStandardItemModel *FolderRows; // folder, reclaimable, share
    QTreeView *tvDuplicateGroups;
    QStandardItemModel *GroupRows;  // a row per group, a child row per copy (checked: the one kept)
    QPushButton *btnTrashCopies;
    QPushButton *btnLinkCopies;
    QPushButton *btnCloneCopies; // shown where the file system can clone
    QPushButton *btnUndoTrash;

    enum TFolderColumn { FolderName = 0, FolderBytes, FolderShare, FolderColumns };
    enum TGroupColumn { GroupCopy = 0, GroupBytes, GroupModified, GroupColumns };

    // Reads the working folder's matching files and groups the copies.
    void FindDuplicates();
    // Lists the groups with an extra copy in the folder (relative to the
    // folder searched; "" for it).
    void ShowFolder(const std::string &relative);
    // The copy that stays in its group.
    void KeepCopy(std::size_t group, std::size_t copy);
    // Acts on the extra copies of the groups chosen in the list (all of
    // those listed when none is), after the user agrees (Confirm), on a
    // thread of its own while the window shows progress and Cancel.
    void ActOnChosen(TCopyAct act);
    // Puts back what the last Move Extra Copies to Trash moved (Ctrl+Z).
    void UndoTrash();

    // The line a bar's hint adds once a search of the folder shown has run:
    // how many extra copies lie below the bar's folder (its StringData; the
    // loose files' bar: the folder's own), and what they take. Empty
    // otherwise, or when there are none.
    QString HintFor(const std::string &barPath) const;

    const TDuplicateResult &Result() const { return result_; }
    const std::vector<std::size_t> &Kept() const { return kept_; }
    const std::string &Searched() const { return folder_; }

    // Test seams. Confirm: asks the question; unset, a message box does.
    // ThreadFactory: starts the thread that acts (and the readers').
    std::function<bool(const QString &question, const QString &details)> Confirm;
    TThreadFactory ThreadFactory;

private:
    void Build(QTabWidget *pages);
    void FillFolders();
    void FillGroups();
    void SayWhatWasFound();
    // What the window shows now is not what was searched: the result goes.
    bool StillShown() const;
    void Forget(const QString &why);
    std::vector<std::size_t> ChosenGroups() const;
    // Runs work on a thread of its own while the window shows progress;
    // false when it could not start or was cancelled before it ended.
    bool OffTheWindowThread(const QString &what, const std::function<void(const std::atomic<bool> &cancel)> &work,
                            const std::function<QString()> &counts);
    void Acted(const std::vector<TCopyOutcome> &outcomes, bool undo);

    TWindowPort &w_;
    std::string folder_, filter_; // of the result shown
    TDuplicateResult result_;
    std::vector<std::size_t> kept_;
    std::string shownFolder_; // relative, of the groups listed
    std::vector<std::size_t> listed_; // the groups listed, by index
    std::vector<TCopyOutcome> lastTrashed_;
    // Each trashed copy with the copy its group kept, to put it back in
    // its group (made again when the trash left it a group of one).
    struct TTrashedCopy {
        TContentFile Copy, Kept;
        TContentHash Hash;
    };
    std::vector<TTrashedCopy> lastTrashedCopies_;
    bool filling_ = false;
    // What the extra copies take, by folder relative to the one searched
    // (its subfolders included), and in the folder's own files.
    std::map<std::string, std::pair<std::size_t, Size>> byFolder_;
    std::pair<std::size_t, Size> loose_{0, 0};
};
