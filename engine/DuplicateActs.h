#pragma once
#include "ActRefusal.h"
#include "DuplicateSearch.h"
#include "Trash.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

class TFolderScanner;

// What may be done with the copies of a group beyond the one kept.
enum class TCopyAct : std::uint8_t {
    Trash,    // moved to the trash (Undo puts them back)
    HardLink, // replaced by a second name of the kept copy: they change together from then on
    Clone,    // replaced by a copy-on-write clone of it (FICLONE): the blocks are shared until one is written
};

// What became of one copy.
struct TCopyOutcome {
    std::string Path; // absolute
    bool Done = false;
    std::string Message; // why not, when not done
    TTrashedFolder Trashed; // for Undo, when trashed
};

// The work of one action, for a progress bar: bytes compared of bytes to
// compare, and the copies settled.
struct TCopyActProgress {
    std::atomic<std::uint64_t> ToCompare{0};
    std::atomic<std::uint64_t> Compared{0};
    std::atomic<std::size_t> Settled{0};
};

// Acts on each copy of group but the one at `keep`, the search's files
// being below folder (absolute). Just before acting on a copy, the kept
// copy and the copy are each checked again (the same device, inode, size
// and time modified as the search saw), and their bytes are compared in
// full, never trusted to the hash: a copy that is no longer one is left as
// it is, and so is every copy when the kept one changed. A copy in a folder
// the system's packages own (TActPlaces::PackageFolders), or that a mount
// shows, is left too. A replacement is all
// or nothing: the link or clone is made under a new name beside the copy,
// then renamed over it. cancel stops before the next copy.
// Runs on any thread; touches no cache (CopiesActedOn does, on the
// scanner's thread).
std::vector<TCopyOutcome> ActOnCopies(const std::string &folder, const TDuplicateGroup &group, std::size_t keep,
                                      TCopyAct act, const TActPlaces &places, TCopyActProgress &progress,
                                      const std::atomic<bool> &cancel);

// Puts trashed copies back (those done); the outcome of each.
std::vector<TCopyOutcome> RestoreCopies(const std::vector<TCopyOutcome> &trashed);

// The paths whose folders' totals what was done changed: each copy acted
// on, and where the trash took it.
std::vector<std::string> ChangedPaths(const std::vector<TCopyOutcome> &outcomes);
// The scanner's cache learns what was done: those folders forget their
// totals.
void CopiesActedOn(TFolderScanner &scanner, const std::vector<TCopyOutcome> &outcomes);

// Whether the file system of the open file can clone (FICLONE) at all.
bool CanClone(int fd);
