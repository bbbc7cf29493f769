#pragma once
#include "FolderIdentity.h"

#include <ctime>
#include <functional>
#include <string>
#include <sys/types.h>

// The places that decide whether a folder may be moved or deleted, and where
// the trash is: the user's, read once; tests put their own.
struct TActPlaces {
    std::string Home;          // the user's home folder
    std::string DataHome;      // $XDG_DATA_HOME, or Home + "/.local/share"
    std::string ProgramFolder; // the folder the running program was started from
    std::string MountInfo = "/proc/self/mountinfo";
    uid_t Uid = 0;
    // The deletion time a trash entry records.
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };
};

// This process's places: $HOME (else the password database), the XDG data
// folder, /proc/self/exe's folder, the real user id.
TActPlaces CurrentActPlaces();

// Why the folder must not be moved to the trash or deleted; empty when it
// may be. Refused: "/", the home folder and the program's own folder and any
// folder that holds them, and a mount point (another device than the folder
// above it, or a bind mount in the mount table).
std::string WhyNotActOn(const TFolderIdentity &folder, const TActPlaces &places);

// Whether the folder is where a file system is mounted.
bool IsMountPoint(const TFolderIdentity &folder, const std::string &mountInfo);
