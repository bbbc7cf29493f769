#pragma once
#include "Dirspan.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

using TFolderCacheMap = std::map<std::string, TDirspan, std::less<>>;

// The cache records of a folder that left the disk (trashed or deleted):
// its own and those of every folder below it, kept so that an Undo can put
// them back.
struct TCacheCut {
    std::string Folder; // as a cache key, ending in "/"
    std::vector<std::pair<std::string, TDirspan>> Records;
};

// Drops the folder's records and those below it. The folders above it keep
// a total only where it can be corrected exactly: a file-size total of a
// filter for which the folder's own total is known loses that total (and
// its unreadable folders); every other total of theirs is dropped, to be
// counted again when asked for. (A size on disk counts a file of several
// names once, so the folder's share of it cannot be told.)
TCacheCut CutFolderFromCache(TFolderCacheMap &cache, const std::string &folder);

// Undoes a cut when the folder is back where it was: its records return and
// the folders above it gain its totals again, on the same terms.
void PutFolderBackInCache(TFolderCacheMap &cache, TCacheCut cut);
