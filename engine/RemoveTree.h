#pragma once
#include "ActRefusal.h"
#include "FolderIdentity.h"
#include "Size.h"

#include <cstdint>
#include <string>
#include <vector>

// Something a removal left in place, and why.
struct TNotRemoved {
    std::string Path;
    std::string Why;
};

struct TRemoveOutcome {
    // Why nothing was done (a refusal, or the folder is no longer the one
    // captured); empty when the removal went ahead.
    std::string Refusal;
    std::int64_t Removed = 0; // names removed, folders included
    std::vector<TNotRemoved> NotRemoved;
    bool Complete() const { return Refusal.empty() && NotRemoved.empty(); }
};

// Removes the folder and everything in it, as `rm -r --one-file-system`
// would: links are removed, never followed; a folder of another file system
// or a mount point below it (bind mounts included) is not entered and stays,
// with the folders that hold it. Works relative to open folders, so a folder
// renamed or swapped for a link meanwhile cannot lead it elsewhere. Checks
// first that the folder is still the one captured and may be acted on
// (WhyNotActOn).
TRemoveOutcome RemoveTree(const TFolderIdentity &folder, const TActPlaces &places);

// What a removal of the folder would remove: everything a walk that does not
// follow links and stays on the folder's file system meets.
struct TTreeTally {
    std::int64_t Files = 0;   // names that are not folders
    std::int64_t Folders = 0; // the folder itself included
    Size Bytes = 0;           // every name's size, as the listing gives it
    Size DiskBytes = 0;       // blocks allocated, each file once, folders included
    // The same for the files whose names match the filter.
    std::int64_t MatchedFiles = 0;
    Size MatchedBytes = 0;
    Size MatchedDiskBytes = 0;
    std::int64_t Unreadable = 0; // folders that could not be listed
};
TTreeTally TallyTree(const TFolderIdentity &folder, const std::string &filter);
