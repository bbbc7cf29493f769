#pragma once
#include "FilterLines.h"

#include <stdexcept>
#include <string>
#include <string_view>

// The filter file "DirspanFilters.txt" beside the executable: the filter
// lines, each followed by CR LF, as bytes, with nothing else in the file.
namespace FilterSet {

// A filter file that exists but cannot be read, or cannot be written. The
// message names the path and the system's reason.
class FilterFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view FilterFileName = "DirspanFilters.txt";

// The folder of the running executable (from /proc/self/exe), without a
// trailing "/" (except for the root folder itself). Throws FilterFileError
// when the path cannot be found.
std::string ExecutableFolder();

// `folder` followed by "/DirspanFilters.txt".
std::string FilterFilePath(std::string_view folder);

// Cuts a text into lines: CR LF, a lone CR and a lone LF each end a line; a
// last line without a line end is a line; a final line end adds no empty
// line; a NUL byte ends the text. Nothing is trimmed or skipped.
FilterLines ParseFilterText(std::string_view text);

// Every line followed by CR LF, the last one too; no lines give no text.
std::string FormatFilterText(const FilterLines &lines);

// The lines of the file at `path`. No file there (or a folder in its place)
// gives an empty list; a file that exists but cannot be read throws
// FilterFileError.
FilterLines LoadFilterFile(const std::string &path);

// Replaces the file at `path` by the lines. The text goes to a temporary file
// in the same folder first, which is flushed to disk and then renamed over
// the old file, so that a failed write (disk full, no permission) leaves the
// old file as it was. A failure throws FilterFileError and leaves no
// temporary file behind. A file that is not writable is not replaced; a
// symbolic link is written through; an existing file keeps its mode and
// owner; a device in its place (a link to /dev/null) is written in place.
void SaveFilterFile(const std::string &path, const FilterLines &lines);

} // namespace FilterSet
