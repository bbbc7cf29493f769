/*
 * Carries out each trash, restore or file delete first and then tells the scanner's cache what the
 * outcome says was done, so one that failed leaves the cache alone. A folder's cache records
 * travel as a cut from TrashFolder to UndoTrash, while single files only make the folders that
 * hold the paths involved forget their totals.
 */
#include "DiskActs.h"

#include "FileRemoval.h"
#include "FolderScanner.h"
#include "RoutineTrail.h"

TDiskActs::TTrashed TDiskActs::TrashFolder(const TFolderIdentity &folder, const TActPlaces &places)
{
    Trail::Set("TrashFolder");
    TTrashed trashed;
    trashed.Outcome = MoveToTrash(folder, places);
    if (trashed.Outcome.Done) {
        trashed.Cut = scanner_.FolderMoved(folder.Path, trashed.Outcome.Folder.FilesPath());
        // The trash wrote a note of where it came from beside it.
        scanner_.ForgetFoldersHolding(trashed.Outcome.Folder.InfoPath());
    }
    return trashed;
}

TTrashOutcome TDiskActs::UndoTrash(TTrashed &trashed)
{
    Trail::Set("UndoTrash");
    const TTrashOutcome outcome = RestoreFromTrash(trashed.Outcome.Folder);
    if (outcome.Done) {
        // The cut is moved out only once the restore succeeded, so after a failed undo it is still
        // whole for another try.
        scanner_.FolderMovedBack(std::move(trashed.Cut), trashed.Outcome.Folder.FilesPath());
        scanner_.ForgetFoldersHolding(trashed.Outcome.Folder.InfoPath()); // its note went
    }
    return outcome;
}

void TDiskActs::FolderDeleted(const std::string &folder, const TRemoveOutcome &outcome)
{
    scanner_.FolderRemoved(folder, outcome);
}

std::string TDiskActs::TrashFile(const TFolderIdentity &file, const TActPlaces &places)
{
    Trail::Set("TrashFile");
    const TTrashOutcome outcome = MoveToTrash(file, places);
    if (!outcome.Done)
        return outcome.Message;
    scanner_.ForgetFoldersHolding(file.Path);
    // When the trash lies in counted folders, those gained the file and its note, so their totals
    // are stale as well.
    scanner_.ForgetFoldersHolding(outcome.Folder.FilesPath());
    scanner_.ForgetFoldersHolding(outcome.Folder.InfoPath());
    return {};
}

std::string TDiskActs::DeleteFile(const TFolderIdentity &file, const TActPlaces &places)
{
    Trail::Set("DeleteFile");
    std::string why = RemoveFile(file, places);
    if (why.empty())
        scanner_.ForgetFoldersHolding(file.Path);
    return why;
}

void TDiskActs::FilesChanged(const std::vector<std::string> &paths)
{
    Trail::Set("FilesChanged");
    for (const std::string &path : paths)
        scanner_.ForgetFoldersHolding(path);
}
