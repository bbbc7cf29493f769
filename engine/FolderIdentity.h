#pragma once
#include <string>
#include <sys/types.h>

// A folder as it was when the user pointed at it: where it was, and which
// folder it was (device and inode). An action checks it again just before
// acting, so that a folder renamed, replaced by a link or removed in the
// meantime is never the one acted on: then nothing is done.
struct TFolderIdentity {
    std::string Path; // absolute, without a trailing "/" (except "/" itself)
    dev_t Device = 0;
    ino_t Inode = 0;
    // False for a file (anything but a folder, a link included), taken by
    // CaptureFileIdentity: the same checks then hold for it.
    bool IsFolder = true;

    // The folder that holds it, and its name there.
    std::string ParentPath() const;
    std::string Name() const;
};

// Takes the folder's identity with lstat(2): a link is never taken for the
// folder it points to. False, with why set, for a path that is not absolute
// or names no folder.
bool CaptureFolderIdentity(const std::string &path, TFolderIdentity &identity, std::string &why);

// Takes a file's identity the same way: anything but a folder; a link is
// the link itself.
bool CaptureFileIdentity(const std::string &path, TFolderIdentity &identity, std::string &why);

// Why the path no longer names the folder captured; empty while it does.
std::string ChangedSince(const TFolderIdentity &identity);

// The folder's path with the links of the folders above it resolved, as the
// mount table names places; empty when the folder above cannot be resolved.
std::string CanonicalFolderPath(const TFolderIdentity &identity);
