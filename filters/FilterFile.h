#pragma once
#include "FilterLines.h"

#include <stdexcept>
#include <string>
#include <string_view>

// The filter file "DirspanFilters.txt" beside the executable: the filter
// lines, each followed by a line end, as bytes, with nothing else in the
// file. A new file ends its lines in CR LF; a file that exists keeps the line
// ends it has.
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

inline constexpr std::string_view DefaultLineEnd = "\r\n";

// The first line end of a text: "\r\n", "\n" or "\r"; empty when it has none.
std::string_view LineEndOf(std::string_view text);

// Every line followed by `lineEnd`, the last one too; no lines give no text.
std::string FormatFilterText(const FilterLines &lines, std::string_view lineEnd = DefaultLineEnd);

// What a load found at a path.
struct TLoadedFilters {
    FilterLines Lines;
    bool Exists = false;   // a file was there and was read
    bool Complete = true;  // false: a NUL byte ended the text before its end
    std::string LineEnd;   // the file's first line end; empty when it has none
};

// Reads the file at `path`. No file there is an empty list, not an error.
// Anything else in its place (a folder, a FIFO, a socket, a device) and a
// file that cannot be read throw FilterFileError; nothing here waits on a
// FIFO or a device, since neither is ever opened for reading.
TLoadedFilters ReadFilterFile(const std::string &path);

// The lines of ReadFilterFile.
FilterLines LoadFilterFile(const std::string &path);

// Moves whatever is at `path` (a file, a link, a FIFO, a folder) to `path`
// followed by ".bak", replacing an older copy there, so that a save that
// follows cannot destroy it. Nothing at `path` is not an error.
void KeepAsBackup(const std::string &path);

// Replaces the file at `path` by the lines. The text goes to a temporary file
// in the same folder first, which is flushed to disk and then renamed over
// the old file, so that a failed write (disk full, no permission) leaves the
// old file as it was. A failure throws FilterFileError and leaves no
// temporary file behind. A file that is not writable is not replaced; a
// symbolic link is written through; an existing file keeps its mode and
// owner; a device in its place (a link to /dev/null) is written in place,
// and a FIFO without a reader is an error rather than a wait.
//
// Temporary files of earlier saves whose process has died (a save killed
// half way leaves "DirspanFilters.txt.tmp-PID-N") are removed first.
void SaveFilterFile(const std::string &path, const FilterLines &lines,
                    std::string_view lineEnd = DefaultLineEnd);

// The temporary files beside `target` that saves of processes no longer
// running left behind; each is removed. Failures are let be: they cost
// nothing but the space.
void RemoveStaleTemporaryFiles(const std::string &target);

} // namespace FilterSet
