#pragma once
#include "ActRefusal.h"
#include "CacheCut.h"
#include "FolderIdentity.h"
#include "RemoveTree.h"
#include "Trash.h"

#include <string>
#include <vector>

class TFolderScanner;

// The actions that change the disk, each followed by the change to the
// scanner's cache that what it really did calls for: a trash that failed
// changes nothing, a folder moved to a trash that lies in counted folders
// leaves their totals holding it, a delete that left something behind
// leaves no total too low. The window asks, shows what came of it, and
// never touches the cache itself.
class TDiskActs {
public:
    explicit TDiskActs(TFolderScanner &scanner) : scanner_(scanner) {}

    // A folder moved to the trash: what happened, and, once done, what
    // Undo needs (where it went and the cache records it took along).
    struct TTrashed {
        TTrashOutcome Outcome;
        TCacheCut Cut;
        bool Done() const { return Outcome.Done; }
    };
    TTrashed TrashFolder(const TFolderIdentity &folder, const TActPlaces &places);
    // Puts a folder moved to the trash back, and its records with it; the
    // cache stays as it is when it could not be.
    TTrashOutcome UndoTrash(TTrashed &trashed);

    // A delete for good of a folder, done on a thread of its own
    // (TTreeJob): the cache learns what it removed. A refusal changes
    // nothing; everything gone is cut; something left behind leaves the
    // folder, those below and those above it to be counted again.
    void FolderDeleted(const std::string &folder, const TRemoveOutcome &outcome);

    // One file to the trash, or deleted for good (RemoveFile). Once it left
    // the folders that held it, and those that hold it now or the trash's
    // note of it, forget their totals. Empty when done; otherwise why
    // nothing was done.
    std::string TrashFile(const TFolderIdentity &file, const TActPlaces &places);
    std::string DeleteFile(const TFolderIdentity &file, const TActPlaces &places);

    // Files changed by an action of their own (the copies a duplicate
    // search found, trashed, put back or replaced): the folders that hold
    // each path forget their totals.
    void FilesChanged(const std::vector<std::string> &paths);

private:
    TFolderScanner &scanner_;
};
