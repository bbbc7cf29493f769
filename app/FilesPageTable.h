#pragma once
// What the Files and Types tables hold beside their text, shared by the files
// that fill them, export them and act on their rows.
#include "PathHold.h"
#include <Qt>

#include <string>
#include <utility>

namespace FilesPageTable {

// The roles of the tables' items besides their text.
constexpr int kSortRole = Qt::UserRole + 1;  // what the column sorts by
constexpr int kIndexRole = Qt::UserRole + 2; // the row's place in the collected list

enum TFileColumn { FileSize, FileBytes, FileName, FileFolder, FileModified, FileColumns };
enum TTypeColumn { TypeName, TypeFiles, TypeSize, TypeBytes, TypeShare, TypeColumns };

// The file's name and the folder it is in, from its path below the folder.
inline std::pair<std::string, std::string> NameAndFolder(const std::string &relative)
{
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string::npos)
        return {relative, {}};
    return {relative.substr(slash + 1), relative.substr(0, slash)};
}

} // namespace FilesPageTable
