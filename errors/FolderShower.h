#pragma once
#include "FolderHandlers.h"

#include <QByteArray>
#include <functional>
#include <string>

class QDBusConnection;

// Showing folders in the user's file manager. Not by opening the folder's
// address as a document: the program's own desktop entry says it opens
// folders (inode/directory), so where the desktop has no default for them
// that would start another Dirspan rather than a file manager.
//
// The way: the file manager that owns org.freedesktop.FileManager1 on the
// session bus (as browsers show their downloads), or, where none answers
// there, a handler of inode/directory that is not Dirspan (FolderHandlers.h).
// Never a shell command line.

enum class TShowKind {
    Folder, // the folder's contents
    Item,   // the folder that holds it, with it selected
};

// Both return false when nothing on the desktop could show it, so that the
// window can say so; callers that must drop failures catch around the call.
bool ShowFolder(const std::string &folder);
bool ShowItem(const std::string &path);

using FolderShower = std::function<bool(TShowKind kind, const std::string &path)>;

// The real way described above, on the session bus and the desktop's own
// lists of applications.
bool ShowWithFileManager(TShowKind kind, const std::string &path);

// The same with its parts given: the bus, the places of the lists, and how
// a handler's command is started.
bool ShowThroughDesktop(const QDBusConnection &bus, const TXdgPlaces &places, const CommandStarter &start,
                        TShowKind kind, const std::string &path);

// A file:// URI of the path's bytes: what is not allowed as it is in a URI
// path is percent-encoded byte by byte, so that a name that is not valid
// UTF-8 still reaches the file manager as the very bytes.
QByteArray FileUri(const std::string &path);

// The folder that holds `path`; "/" for what lies in the root.
std::string HoldingFolder(const std::string &path);

// Installs a shower for its own lifetime and puts the previous one back, so
// that tests record what would be shown instead of starting a file manager.
// (A ScopedUrlOpener installs one too, which hands the folder to be shown to
// its opener: a test that stands in for the desktop sees every folder.)
class ScopedFolderShower {
public:
    explicit ScopedFolderShower(FolderShower shower);
    ~ScopedFolderShower();
    ScopedFolderShower(const ScopedFolderShower &) = delete;
    ScopedFolderShower &operator=(const ScopedFolderShower &) = delete;

private:
    FolderShower FPrevious;
};
