#pragma once
#include "Dirspan.h"
#include "FolderListing.h"
#include "Size.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Lists subfolders, totals loose files and walks whole subtrees for a
// filter string, remembering every subfolder total it computes so that the
// same question is later answered without walking again.
//
// Symbolic links are never followed (a link counts as a file of its own
// size), so no walk can loop; folders on kernel pseudo file systems are not
// entered. Everything runs on the caller's thread; ProcessMessages is called
// once for every entry a walk meets, and CancelRequested is read before each.
class TFolderScanner {
public:
    TFolderScanner();
    ~TFolderScanner();
    TFolderScanner(const TFolderScanner &) = delete;
    TFolderScanner &operator=(const TFolderScanner &) = delete;

    // Paths of the immediate subfolders, in listing order, without a
    // trailing "/". Empty for a path that is not a folder.
    std::vector<std::string> GetFolders(const std::string &path);

    // Total of the folder's own files that match the filter; count receives
    // how many matched. Subfolders are not entered.
    Size GetTotalFileSize(const std::string &path, const std::string &filter, std::int64_t &count);

    // Total of the matching files in the folder's whole subtree. Records the
    // total of every subfolder whose walk completed (never the folder asked
    // about); with useCache, folders already holding a total for the filter
    // are answered from the cache at every depth.
    Size GetDirspan(const std::string &path, bool useCache, const std::string &filter);

    // path must end in "/".
    void AddToFolderCache(const std::string &path, std::string_view filter, Size size);
    // Drops one filter string's totals from every record; records stay.
    void ClearFolderCache(std::string_view filter);
    // Drops every record.
    void ClearFolderCache();

    // Folder path ending in "/" -> its totals. Keys compare byte for byte:
    // Linux names are case-sensitive, and /d/Photos and /d/photos are two
    // folders with two totals.
    std::map<std::string, TDirspan, std::less<>> FolderCache;

    // Set (by the Cancel button) to stop a walk before its next entry. A
    // subfolder whose walk was stopped records nothing.
    bool CancelRequested = false;

    // Lets the window handle pending events; called once per walked entry.
    std::function<void()> ProcessMessages;

private:
    struct TEntry {
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
        bool isFolder;
        Size size; // of a matching file; 0 otherwise
    };

    Size Walk(const std::string &filter, bool useCache, bool top, bool &complete);
    std::size_t ListInto(const char *path, const std::string &filter, bool followLink);

    // Shared by every level of a walk so that a walk allocates only when a
    // folder holds more entries than any before it.
    std::string path_;
    std::vector<TEntry> entries_;
    std::string names_;
    std::unique_ptr<char[]> readBuffer_;
    TPseudoFileSystems pseudo_;
    dev_t device_ = 0;
};
