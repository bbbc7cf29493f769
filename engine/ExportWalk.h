#pragma once
#include "FolderListing.h"
#include "ScanEntry.h"

#include <functional>
#include <string>
#include <vector>

// A folder's or file's attributes as a scan entry of the given name.
TScanEntry ScanEntryOf(std::string_view name, const struct stat &st);

// Whether a failure to open or look at an entry leaves a total short: a
// folder gone since its parent was listed, or a link put in its place,
// simply holds nothing.
bool IsScanReadFailure(int error);

// Walks a folder depth first on the caller's thread and feeds every entry
// to a sink (and to a second one, say a counter beside a writer) in the
// order a saved scan lists them: a folder, its files, then each subfolder's
// whole subtree. Every folder is opened relative to its parent's
// descriptor, never by a full path, and never through a symbolic link put in
// its place; so the walk goes as deep as the tree does. It holds the names
// of the open folders' subfolders still to be walked and a bounded number of
// descriptors, never the whole tree. Links are not followed; folders on
// kernel pseudo file systems are given as left out, not entered.
class TExportWalk {
public:
    explicit TExportWalk(TScanSink &sink, TScanSink *second = nullptr);

    // Checked before each folder: true stops the walk.
    std::function<bool()> ShouldStop;
    // Folders on another device than the one above, and mount points (bind
    // mounts keep their source's device), are given as left out ("otherfs").
    bool OneFileSystem = false;

    // False when stopped. Throws std::system_error when the folder itself
    // cannot be looked at, and whatever a sink throws.
    bool Run(const std::string &folder);

    // The folder as a scan names its root: an absolute path, links on the
    // way kept as they are, without a trailing "/".
    static std::string RootName(const std::string &folder);

    // Descriptors kept open at most, besides the root's.
    static constexpr std::size_t MaxOpen = 128;

private:
    struct TFrame {
        int Fd = -1;
        std::string Name;
        dev_t Device = 0;
        ino_t Inode = 0;
        std::string Subfolders; // NUL-separated, still to walk
        std::size_t Next = 0;
    };

    void Begin(const TScanEntry &e);
    void File(const TScanEntry &e);
    void End();
    // Lists the open folder and feeds it and its files; keeps the names of
    // its subfolders in the frame for later.
    void EnterFolder(TFrame &frame, TScanEntry entry);
    void EnterChild(std::size_t parent, const std::string &name);
    bool Reopen(std::size_t i);
    void LimitOpen();

    TScanSink &sink_;
    TScanSink *second_;
    TPseudoFileSystems pseudo_;
    std::vector<TFrame> frames_;
    std::vector<char> read_;
    std::string fileNames_;
};
