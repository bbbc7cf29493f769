#pragma once
#include "FolderIdentity.h"
#include "SystemFolders.h"

#include <ctime>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The places that decide whether a folder may be moved or deleted, and where
// the trash is: the user's, read once; tests put their own.
struct TActPlaces {
    std::string Home;          // the user's home folder
    std::string DataHome;      // $XDG_DATA_HOME, or Home + "/.local/share"
    std::string ProgramFolder; // the folder the running program was started from
    std::string MountInfo = "/proc/self/mountinfo";
    // Refused, each told by device and inode (a /bin that links to usr/bin
    // is /usr/bin), and so is every folder that holds one of them.
    std::vector<std::string> SystemFolders = StandardSystemFolders();
    std::vector<std::string> OtherHomes; // the other users' homes
    // Their files are left by actions on many files at once, and so are
    // the files that /usr/local holds.
    std::vector<std::string> PackageFolders = StandardPackageFolders();
    uid_t Uid = 0;
    // The deletion time a trash entry records.
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };
};

// This process's places: $HOME (else the password database), the XDG data
// folder, /proc/self/exe's folder, the other users' homes in the password
// database, the real user id.
TActPlaces CurrentActPlaces();

// Why the folder must not be moved to the trash or deleted; empty when it
// may be. Refused: "/", the home folder, the program's own folder, the
// system's folders and the other users' homes, and any folder that holds
// one of them; a mount point (another device than the folder above it, or a
// bind mount in the mount table), and a folder that holds one anywhere
// below it, or whose mount table cannot be read. A file (CaptureFileIdentity)
// is refused when a bind mount shows it.
std::string WhyNotActOn(const TFolderIdentity &folder, const TActPlaces &places);

// Whether the folder is where a file system is mounted.
bool IsMountPoint(const TFolderIdentity &folder, const std::string &mountInfo);
