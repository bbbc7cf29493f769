#pragma once
#include "FileCollection.h"

#include <functional>
#include <string>

// The report's tables of the largest files and of the file types, in the
// three forms it writes.
enum class TTableForm : std::uint8_t {
    Text, // aligned columns for people
    Tsv,  // one escaped record per line, plain digits
    Null, // the same fields raw, each record ended by NUL
};

// Text: size text, modified date (local time), path relative to the folder.
// Tsv and Null: bytes, modified time (seconds since the epoch), full path.
// shown makes a name safe for where the text goes; it is always given for
// Text, and given for Tsv and Null only when they go to a terminal (without
// it, Tsv escapes as TsvPath does and Null writes names as they are).
std::string LargestFilesTable(const std::string &folder, const std::vector<TLargeFile> &files, TTableForm form,
                              const std::function<std::string(const std::string &)> &shown);

// Text: size text, file count, share of all the files' bytes, extension.
// Tsv and Null: bytes, file count, extension (empty for names without one).
std::string FileTypesTable(const std::vector<TFileType> &types, Size total, TTableForm form,
                           const std::function<std::string(const std::string &)> &shown);
