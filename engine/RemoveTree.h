#pragma once
#include "ActRefusal.h"
#include "Dirspan.h"
#include "FolderIdentity.h"
#include "Size.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// What a tally or a removal under way has done so far, shared with a thread
// that watches it (a window showing progress, with Cancel).
struct TTreeProgress {
    // Files counted by a tally; names removed by a removal, folders included.
    std::atomic<std::int64_t> Done{0};
    // Moves on at every entry looked at, whatever became of it: a watcher
    // that sees it stand still knows the walk waits on a file system.
    std::atomic<std::uint64_t> Steps{0};
    // Set by the watcher: the walk stops before its next entry.
    std::atomic<bool> Cancel{false};
    // Test seam: called before each entry (of a tally, each file). Slows
    // the walk, or holds it as a file system that does not answer would.
    std::function<void()> BeforeEntry;

    // The entry the walk is at (a tally names the folder): the one that does
    // not answer, when it stands still.
    std::string Where() const
    {
        std::lock_guard lock(mutex_);
        return where_;
    }
    void SetWhere(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        where_ = path;
    }

private:
    mutable std::mutex mutex_;
    std::string where_;
};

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
    // Stopped by Cancel between two entries: what was not reached is still
    // there.
    bool Cancelled = false;
    bool Complete() const { return Refusal.empty() && NotRemoved.empty() && !Cancelled; }
};

// Removes the folder and everything in it, as `rm -r --one-file-system`
// would: links are removed, never followed; a folder of another file system
// or a mount point below it (bind mounts included) is not entered and stays,
// with the folders that hold it. Works relative to open folders, so a folder
// renamed or swapped for a link meanwhile cannot lead it elsewhere. Checks
// first that the folder is still the one captured and may be acted on
// (WhyNotActOn). With progress, counts there what it removed and stops
// between two entries once Cancel is set.
TRemoveOutcome RemoveTree(const TFolderIdentity &folder, const TActPlaces &places,
                          TTreeProgress *progress = nullptr);

// What a removal of the folder would remove: everything a walk that does not
// follow links and stays on the folder's file system meets, counted by the
// walker that makes the totals (WalkJob.h) and by its rules.
struct TTreeTally {
    std::int64_t Files = 0;   // names that are not folders
    std::int64_t Folders = 0; // listed, the folder itself included
    // Under the measure the tally was asked for; the other stays 0.
    Size Bytes = 0;     // by size: every name's size, as the listing gives it
    Size DiskBytes = 0; // on disk: blocks allocated, each file once, folders included
    // The same for the files whose names match the filter.
    std::int64_t MatchedFiles = 0;
    Size MatchedBytes = 0;
    Size MatchedDiskBytes = 0;
    std::int64_t Unreadable = 0; // folders that could not be read
    bool Cancelled = false;      // stopped by Cancel: the counts fall short
};
// Starts from the folder captured, opened and checked again; counts nothing
// when it is no longer that folder. With progress, counts its files there,
// names the folder it is in, and stops between two files once Cancel is
// set. Waits for a folder that does not answer: a thread that must not
// (TTreeJob) is given up on by its watcher.
TTreeTally TallyTree(const TFolderIdentity &folder, const std::string &filter, TTreeProgress *progress = nullptr,
                     TMeasure measure = TMeasure::FileSize);
