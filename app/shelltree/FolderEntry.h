#pragma once
#include <QString>
#include <string>
#include <vector>

// One subfolder as a listing found it: the name's exact bytes, which are what
// the program uses as a path, and the text shown for it.
struct TFolderEntry {
    std::string name;
    QString caption;
};

using TFolderEntries = std::vector<TFolderEntry>;
