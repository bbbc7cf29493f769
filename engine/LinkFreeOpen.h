#pragma once
#include <string>

// How OpenFolderWithoutLinks resolves a path.
enum class TLinkFreeOpen {
    Best,               // openat2(2) with RESOLVE_NO_SYMLINKS, else name by name
    NameByName,         // each name opened with O_NOFOLLOW inside the last
};

// Opens an absolute path's folder (O_PATH) without following a link at any
// step of the way: a link anywhere on it, or a name that is not a folder,
// fails with ELOOP or ENOTDIR. -1 with errno set on failure.
int OpenFolderWithoutLinks(const std::string &path, TLinkFreeOpen how = TLinkFreeOpen::Best);
