#pragma once
#include "FolderEntry.h"

#include <string>

// The subfolders of the folder at path (its exact bytes), hidden ones
// included, in TFolderOrder. A symbolic link to a folder counts as a folder,
// as in a file manager; a broken link or a link to a file does not.
// A folder that cannot be read lists as empty.
TFolderEntries ListSubfolders(const std::string &path);
