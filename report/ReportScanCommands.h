#pragma once
#include "AnalysisCount.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The report's saved-scan commands: --scan and --export.

// Counts a folder of a saved scan as a walk of it would be counted.
// folder receives the folder's path as the report shows it (the scan's root
// name when folderInScan is empty). False, with a message in error, when
// the scan cannot be read or has no such folder. notes receives what the
// user should know of a scan that was read: each folder it lists twice in
// one folder, and the name that the later one is shown under.
bool CountScan(const std::string &file, const std::string &folderInScan, const std::string &filter,
               TMeasure measure, TFolderCount &count, std::string &folder, std::string &error,
               std::vector<std::string> &notes);

// Walks folder, saving every entry to file ("-" for standard output), and
// counts it on the same walk, as the report does without saving. When stop says so
// the walk ends with count.Cancelled and a named file is removed, as it is
// on an error: a half scan is never left looking whole. False, with a
// message, when the folder or the file cannot be used or written. threads:
// the walk's worker threads; 0 chooses by the disk, as a count does. A
// folder that gives no answer for stallLimit is saved without its contents,
// as one that could not be read, and counted as not responding
// (TScanExportOptions::StallTimeout); 0 waits for ever.
bool ExportFolder(const std::string &folder, const std::string &file, const std::string &filter, TMeasure measure,
                  unsigned threads, bool oneFileSystem, std::chrono::milliseconds stallLimit,
                  const std::function<bool()> &stop, TFolderCount &count, std::string &error);
