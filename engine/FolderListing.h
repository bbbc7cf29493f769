#pragma once
#include "Size.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The operating system's side of folder listing, kept small so the scanner
// does exactly one open, a few getdents64 calls and one close per folder.

// True when the path's attributes can be read and it is a folder (links to
// folders count, as the user may name one).
bool FolderExists(const std::string &path) noexcept;

// open(2) for a path of any length: one longer than the system takes in one
// call is opened a piece at a time, each piece relative to the folder
// before it, so no more than two descriptors are ever open for it.
int OpenAnyLength(const char *path, int flags) noexcept;

// openat(2) and fstatat(2), tried again when a slow or network file system
// is interrupted by a signal.
int OpenAtRetry(int dirFd, const char *name, int flags) noexcept;
int StatAtRetry(int dirFd, const char *name, struct stat &st, int flags) noexcept;

// Attributes of the entry name in the folder at, links not followed, and
// whether it is the root of a mount, as the system last knew them: a
// network or FUSE file system is not asked again, so a mount whose server
// has stopped answering still gives its type and device at once. Only for
// what does not change under a folder's feet: its type and its device.
bool GlanceAt(int at, const char *name, struct stat &st, bool &mountRoot) noexcept;

// stat(2), or lstat(2) when follow is false, for a path of any length.
bool StatAnyLength(const char *path, struct stat &st, bool follow) noexcept;

// One entry of a listing, valid until the next call of Next().
struct TListedEntry {
    std::string_view Name; // raw bytes, no path
    bool IsFolder = false; // a real folder; links are never folders
};

// Reads one folder's entries in the order the system returns them, "." and
// ".." included. The caller supplies the read buffer so a walk reuses one.
class TFolderReader {
public:
    TFolderReader(char *buffer, std::size_t bufferSize) noexcept : buf_(buffer), bufSize_(bufferSize) {}
    ~TFolderReader() { Close(); }
    TFolderReader(const TFolderReader &) = delete;
    TFolderReader &operator=(const TFolderReader &) = delete;

    // False when the folder cannot be listed (gone, no access, not a folder).
    // followLink: whether a link named as the folder itself is followed.
    bool Open(const char *path, bool followLink) noexcept;
    // Lists a folder already open; the reader closes it unless released.
    void Adopt(int fd) noexcept;
    // Hands the open folder's descriptor to the caller, who closes it.
    int Release() noexcept;
    int Fd() const noexcept { return fd_; }
    bool Next(TListedEntry &entry) noexcept;
    // Apparent size of a non-folder entry of the open folder, links not
    // followed; 0 when it can no longer be read.
    Size SizeOf(std::string_view name) noexcept;
    // Attributes of the open folder itself.
    bool Stat(struct stat &st) const noexcept;
    // Attributes of a non-folder entry of the open folder, links not
    // followed; false (with errno set) when they can no longer be read.
    bool StatEntry(std::string_view name, struct stat &st) noexcept;
    // Why the last Open or Next failed: 0 after a listing read to its end.
    int Error() const noexcept { return error_; }
    void Close() noexcept;

private:
    int fd_ = -1;
    char *buf_;
    std::size_t bufSize_;
    std::size_t pos_ = 0, end_ = 0;
    int error_ = 0;
};

// Whether a folder on the given device lies on a kernel pseudo file system
// (proc, sysfs, cgroup...), whose contents are not disk space. Looked up in
// the mount table, which is read once, when the object is made; after that
// the object is only read, so worker threads can share it. A device mounted
// since is looked up in the table as it is then, never by asking its file
// system, which may not answer.
class TPseudoFileSystems {
public:
    TPseudoFileSystems();
    bool IsPseudo(const char *path, dev_t device) const;
    // The same for an open folder.
    bool IsPseudoFd(int fd, dev_t device) const;

private:
    struct Mount {
        dev_t device;
        bool pseudo;
    };
    std::vector<Mount> mounts_; // small, searched linearly
};
