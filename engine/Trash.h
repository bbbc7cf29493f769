#pragma once
#include "ActRefusal.h"
#include "FolderIdentity.h"

#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

// A folder moved to a trash, as needed to put it back.
struct TTrashedFolder {
    std::string OriginalPath; // where it was, as the user named it
    std::string TrashFolder;  // the trash: its "files" and "info" folders are inside
    std::string Name;         // its name in TrashFolder/files; the info file is Name + ".trashinfo"
    dev_t Device = 0;
    ino_t Inode = 0;
    // The folder it was in, with every link resolved, and which folder that
    // was: Undo puts it back only into that same folder, reached without
    // following any link.
    std::string ParentFolder;
    dev_t ParentDevice = 0;
    ino_t ParentInode = 0;

    std::string FilesPath() const { return TrashFolder + "/files/" + Name; }
    std::string InfoPath() const { return TrashFolder + "/info/" + Name + ".trashinfo"; }
};

struct TTrashOutcome {
    bool Done = false;
    // No trash on the folder's file system can take it (only a copy could
    // move it, and the trash never copies): Delete Permanently is left.
    bool NoTrash = false;
    std::string Message; // why not, when not done
    TTrashedFolder Folder;
};

// Moves the folder to the trash the freedesktop.org Trash rules
// names for it: the home trash ($XDG_DATA_HOME/Trash) on the home trash's
// file system; elsewhere $topdir/.Trash/$uid when $topdir/.Trash is a sticky
// folder and not a link, else $topdir/.Trash-$uid. The .trashinfo is written
// first (O_EXCL), then the folder is renamed into the trash; it is never
// copied. Refused (WhyNotActOn) and not done when the folder is no longer
// the one captured.
TTrashOutcome MoveToTrash(const TFolderIdentity &folder, const TActPlaces &places);

// Puts a trashed folder back where it was and removes its .trashinfo; not
// when something stands there now, or the folder left the trash, nor when
// the folder it was in is no longer the one it left (replaced, or a link
// now stands on the way to it).
TTrashOutcome RestoreFromTrash(const TTrashedFolder &folder);

// The folder's trash and the path its .trashinfo records (absolute in the
// home trash, relative to $topdir in a $topdir trash); Message says why
// there is none. Makes the trash's folders when they are missing.
struct TTrashPlace {
    std::string TrashFolder;
    std::string RecordedPath;
    std::string Message;
    bool NoTrash = false;
};
TTrashPlace FindTrash(const TFolderIdentity &folder, const TActPlaces &places);

// A path's bytes as a .trashinfo Path= value: every byte but the unreserved
// characters of URIs and "/" as %XX, so a name that is not UTF-8 survives.
std::string PercentEncodePath(std::string_view path);

// The whole .trashinfo text for a path (already as recorded) and a time.
std::string TrashInfoText(std::string_view recordedPath, std::time_t deleted);
