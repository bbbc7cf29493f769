#pragma once
#include "AnalysisCount.h"
#include "ScanTree.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

class TScanSink;

// A saved scan shown in the window in place of the disk: the loaded tree,
// what the file says of itself, and the counts already made of its folders.
// A scan never changes, so a count once made stands for the life of the
// session and nothing is ever counted twice.
class TScanSession {
public:
    // A load stopped because the progress callback asked so.
    struct TStopped : std::runtime_error {
        TStopped() : std::runtime_error("stopped") {}
    };

    // Loads a scan file (plain or gzip-compressed). progress is called every
    // few thousand entries with the number read so far; a false answer stops
    // the load with TStopped. Throws TScanError for a file that is not a
    // whole, sound scan and std::system_error when it cannot be read.
    static std::unique_ptr<TScanSession> Load(const std::string &file,
                                              const std::function<bool(std::uint64_t entries)> &progress);

    const std::string &File() const { return file_; }
    const TScanTree &Tree() const { return tree_; }

    // The scan's root folder as the scan names it, as a path ("/srv/data").
    const std::string &RootPath() const { return root_; }
    // The folder at a path below the root, written as RootPath and
    // PathOf write it; TScanTree::None when the scan has no such folder.
    std::uint32_t FolderAt(const std::string &path) const;
    bool HasFolder(const std::string &path) const { return FolderAt(path) != TScanTree::None; }
    std::string PathOf(std::uint32_t folder) const;
    // The subfolders of a folder, in the scan's order.
    std::vector<std::uint32_t> Subfolders(std::uint32_t folder) const;

    // Counts a folder as a walk of it on the scanned disk would, unless an
    // earlier count under the same filter and measure answers. keepGoing is
    // asked now and then, with how many of the folder's entries are counted;
    // a false answer leaves the count cancelled with what it had collected,
    // and keeps nothing.
    using TCountProgress = std::function<bool(std::uint64_t done, std::uint64_t entries)>;
    void Count(const std::string &path, const std::string &filter, TMeasure measure, TFolderCount &count,
               const TCountProgress &keepGoing);

    // Feeds the folder's whole subtree to a sink, the folder named by its
    // full path, as a scan of that folder lists it.
    void Feed(const std::string &path, TScanSink &sink) const;

    // "Scan of HOST taken 3 Dec 2026 10:12", as far as the file says.
    QString TakenText() const;
    // The tree's name for the scan: the file's name and the scan's date.
    QString Caption() const;

    // The disk's folder, Back and Forward lists while the scan is shown.
    struct TDiskState {
        std::string WorkingPath;
        std::vector<std::string> History, Forward;
    };
    TDiskState Disk;

private:
    TScanSession() = default;

    std::string file_;
    TScanTree tree_;
    std::string root_;
    std::map<std::tuple<std::string, std::string, TMeasure>, TFolderCount> counts_;
};
