#pragma once
#include "AnalysisCount.h"
#include "ScanEntry.h"
#include "ScanExportSink.h"

#include <chrono>
#include <functional>
#include <string>

// How ExportScan walks.
struct TScanExportOptions {
    // Worker threads; 0 chooses by the disk, as a count does.
    unsigned Threads = 0;
    // Folders on another device than the one above, and mount points (bind
    // mounts keep their source's device), are saved as left out ("otherfs").
    bool OneFileSystem = false;
    // A folder whose file system gives no answer for this long (a hung FUSE
    // or network mount) is saved as one that could not be read, without its
    // contents, and the walk goes on without it; 0 waits for ever.
    std::chrono::milliseconds StallTimeout{0};
    // What the count handed back totals; every file is saved whatever it is.
    std::string Filter = "*";
    TMeasure Measure = TMeasure::FileSize;
    std::size_t MemoryBudget = TScanExportSink::DefaultMemoryBudget;
    // Asked on the caller's thread before each folder is fed, and while the
    // walk is waited for: true stops the walk.
    std::function<bool()> ShouldStop;
};

// Walks folder on the walk's workers and feeds every entry to out (and to
// second, when given, say a counter beside a writer) in the order a saved
// scan lists them: a folder, its files, then each subfolder's whole
// subtree. Links are not followed; folders on kernel pseudo file systems
// are given as left out, not entered. count, when given, receives the
// walk's own count of the folder, as CountFolder gives it. False when
// stopped (count->Cancelled). Throws std::system_error when the folder
// cannot be looked at or is not a folder, and whatever a sink throws.
bool ExportScan(const std::string &folder, TScanSink &out, TScanSink *second, const TScanExportOptions &options,
                TFolderCount *count = nullptr);

// The folder as a scan names its root: an absolute path, links on the way
// kept as they are, without a trailing "/".
std::string ScanRootName(const std::string &folder);
