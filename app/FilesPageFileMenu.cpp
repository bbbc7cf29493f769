// The context menu of a file row, and what it does to the file.
#include "FilesPage.h"

#include "CaseFold.h"
#include "DisplayText.h"
#include "DiskActs.h"
#include "FilesPageTable.h"
#include "FolderIdentity.h"
#include "FolderShower.h"
#include "FolderUrl.h"
#include "WindowPort.h"
#include "RoutineTrail.h"
#include "RunsAsRoot.h"
#include "UrlOpener.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <utility>

using namespace FilesPageTable;

// Offers the acts on one file of the list and carries them out. The path and the identity of the
// file are taken when the menu opens and travel by value through the actions and the question box,
// so a later change of the tables cannot turn an act towards another file. Whether the disk may
// change is asked when the menu is built, again at the click, and again once a question is
// answered. A failed act ends in SayWhy, a successful removal in FileGone, which corrects files_
// and asks for a new run.
void TFilesPage::ShowFileMenu(int row, const QPoint &globalPos)
{
    const std::string path = FilePath(row);
    if (path.empty())
        return;
    // The menu deletes itself when it closes: the pointer follows it.
    if (menu_)
        menu_->close();
    menu_ = new QMenu(tblFiles);
    menu_->setObjectName("pmnuFile");
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    // This lambda uses the locals by reference only while the menu is being built. The act
    // outlives this call, so it must hold copies of what it needs.
    const auto item = [&](const QString &caption, const char *name, auto act) {
        QAction *action = menu_->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, act);
    };
    item(tr("Open"), "actOpenFile", [this, path] { Open(path); });
    item(tr("Open Containing Folder"), "actOpenContainingFolder", [this, path] {
        Trail::Set("FileMenuOpenContainingFolder");
        if (!w_.Allows(TRunCommand::ShowOutside))
            return;
        // The file manager shows the file selected in its folder.
        if (!ShowItem(path))
            SayWhy("There is no application to open folders with.", path);
    });
    item(tr("Copy Path"), "actCopyFilePath", [path] { QGuiApplication::clipboard()->setMimeData(PathMimeData(path)); });
    menu_->addSeparator();
    TFolderIdentity file;
    std::string why;
    const bool captured = CaptureFileIdentity(path, file, why);
    const bool idle = w_.Allows(TRunCommand::ChangeDisk);
    QAction *trash = menu_->addAction(tr("Move to Trash"));
    trash->setObjectName("actTrashFile");
    connect(trash, &QAction::triggered, this, [this, file] { MoveFileToTrash(file); });
    QAction *erase = menu_->addAction(tr("Delete Permanently\u2026"));
    erase->setObjectName("actDeleteFile");
    connect(erase, &QAction::triggered, this, [this, file] { AskDeleteFile(file); });
    for (QAction *action : {trash, erase}) {
        // Both conditions are needed: without a captured identity there is no file to name to the
        // disk acts, and while the disk may not change the click would do nothing.
        action->setEnabled(captured && idle);
        if (!captured)
            action->setToolTip(DisplayText(why));
    }
    menu_->popup(globalPos);
}

void TFilesPage::Open(const std::string &path)
{
    Trail::Set("FileMenuOpen");
    // The order matters: an empty path or a refused command ends silently, and only a failed
    // opening gets a message.
    if (!path.empty() && w_.Allows(TRunCommand::ShowOutside) && !OpenUrl(FolderUrl(path)))
        SayWhy("Nothing on this desktop can open it.", path);
}

void TFilesPage::SayWhy(const std::string &why, const std::string &path)
{
    // For "/a/b.txt" this shows "b.txt". Without a slash, npos + 1 wraps to 0 and the whole text
    // stays.
    lblFiles->setText(DisplayText(path.substr(path.rfind('/') + 1)) + ": " + DisplayText(why));
}

void TFilesPage::MoveFileToTrash(const TFolderIdentity &file)
{
    Trail::Set("FileMenuMoveToTrash");
    if (!w_.Allows(TRunCommand::ChangeDisk))
        return;
    // An ordinary user gets no question here; as root the same act waits for a yes.
    if (!RunsAsRoot()) {
        TrashFileNow(file);
        return;
    }
    Ask("TrashFileConfirmation", tr("Move to Trash"),
        tr("Move \u201c%1\u201d to the trash?").arg(DisplayText(file.Name())),
        DisplayText(file.Path) + "\n\n" + RunsAsRootWarning(), tr("Move to Trash"), "btnTrashFile",
        [this, file] { TrashFileNow(file); });
}

void TFilesPage::TrashFileNow(const TFolderIdentity &file)
{
    if (!w_.Allows(TRunCommand::ChangeDisk))
        return;
    // The engine moves it, and brings the cache up to date from what it did.
    if (const std::string why = w_.DiskActs().TrashFile(file, w_.ActPlaces()); !why.empty()) {
        // A non-empty text means failure: the row and the totals stay, and no new run is asked
        // for.
        SayWhy(why, file.Path);
        return;
    }
    FileGone(file.Path);
}

void TFilesPage::AskDeleteFile(const TFolderIdentity &file)
{
    Trail::Set("FileMenuDeletePermanently");
    if (!w_.Allows(TRunCommand::ChangeDisk))
        return;
    QString details = DisplayText(file.Path);
    if (RunsAsRoot())
        details += "\n\n" + RunsAsRootWarning();
    // Unlike the trash, this asks every user; running as root only adds a warning to the details.
    Ask("DeleteFileConfirmation", tr("Delete Permanently"),
        tr("Delete \u201c%1\u201d for good? It does not go to the trash.").arg(DisplayText(file.Name())), details,
        tr("Delete"), "btnDeleteFile", [this, file] {
            if (const std::string why = w_.DiskActs().DeleteFile(file, w_.ActPlaces()); !why.empty()) {
                SayWhy(why, file.Path);
                return;
            }
            FileGone(file.Path);
        });
}

void TFilesPage::Ask(const char *name, const QString &title, const QString &question, const QString &details,
                     const QString &act, const char *actName, const std::function<void()> &yes)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, question, QMessageBox::Cancel, &w_.Window());
    box->setObjectName(name);
    box->setInformativeText(details);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *button = box->addButton(act, QMessageBox::DestructiveRole);
    button->setObjectName(actName);
    box->setDefaultButton(QMessageBox::Cancel);
    // Escape or closing the box counts as Cancel, so yes() needs a click on the act button itself.
    box->setEscapeButton(QMessageBox::Cancel);
    confirmation_ = box;
    connect(box, &QMessageBox::finished, this, [this, box, button, yes] {
        // An older box may finish after a newer one has opened; it must not clear the pointer to
        // the newer one.
        if (confirmation_ == box)
            confirmation_ = nullptr;
        // The disk may have become busy while the question stood open.
        if (box->clickedButton() == button && w_.Allows(TRunCommand::ChangeDisk))
            yes();
    });
    // This returns at once, before any answer. The rest happens in the finished handler, which is
    // why yes is copied into it.
    box->open();
}

void TFilesPage::FileGone(const std::string &path)
{
    // Paths in Largest are relative to folder_, so each is joined to it before comparing. A file
    // that is not in the list changes no totals here.
    const auto gone = std::find_if(files_.Largest.begin(), files_.Largest.end(),
                                   [&](const TLargeFile &file) { return JoinPath(folder_, file.Path) == path; });
    if (gone != files_.Largest.end()) {
        const std::string extension = FoldExtension(ExtensionOf(NameAndFolder(gone->Path).first));
        const auto type = std::find_if(files_.Types.begin(), files_.Types.end(),
                                       [&](const TFileType &t) { return t.Extension == extension; });
        if (type != files_.Types.end()) {
            // A type with 3 files and 900 bytes that loses one of 200 is left with 2 files and 700
            // bytes; a type that loses its last file leaves the list.
            type->Bytes -= gone->Bytes;
            if (--type->Count == 0)
                files_.Types.erase(type);
        }
        --files_.Files;
        files_.Bytes -= gone->Bytes;
        // Erased last, because the lines above still read its path and size through the iterator.
        files_.Largest.erase(gone);
    }
    // A run that counted nothing (the folder is gone) leaves the list to
    // be shown here.
    if (!w_.RequestRun({.KeepFiles = true})) {
        // The rows hold indexes into files_, so both tables are filled anew after entries have
        // been erased.
        FillFiles();
        FillTypes();
    }
}
