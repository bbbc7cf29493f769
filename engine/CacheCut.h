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
// a total only where it can be corrected exactly: a total of a filter and
// measure for which the folder's own total is known loses that total (and
// its unreadable folders), unless the folder holds files of several names
// counted in a size on disk (another name may lie outside it); every other
// total of theirs is dropped, to be counted again when asked for.
TCacheCut CutFolderFromCache(TFolderCacheMap &cache, const std::string &folder);

// A folder only partly removed (something in it could not be): no record
// knows what is left of it, so it, every folder below it and every folder
// above it lose their records, to be counted again when asked for.
void ForgetPartlyRemoved(TFolderCacheMap &cache, const std::string &folder);

// Undoes a cut when the folder is back where it was: its records return and
// the folders above it gain its totals again, on the same terms.
void PutFolderBackInCache(TFolderCacheMap &cache, TCacheCut cut);

// A folder moved to another place that may lie in folders the cache knows
// (a trash inside a folder that was counted). The folders above both places
// still hold it and keep their totals; those above only the old place lose
// its totals as a cut does, and those above only the new place gain them, on
// the same terms (what cannot be corrected exactly is dropped). Anything
// recorded at or below the new place is forgotten. The cut keeps the
// folder's records for a move back.
TCacheCut MoveFolderInCache(TFolderCacheMap &cache, const std::string &from, const std::string &to);

// The folder moved back from `from` to where the cut took it: the reverse
// of MoveFolderInCache.
void MoveFolderBackInCache(TFolderCacheMap &cache, TCacheCut cut, const std::string &from);
