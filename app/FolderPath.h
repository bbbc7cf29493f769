#pragma once
#include <string>

// A folder path as the window keeps it: absolute, joined to the current
// folder when given relative, with "." and ".." and doubled "/" worked out
// by the text alone (symbolic links are not followed), and no "/" at the end
// except for the root. Empty stays empty.
std::string AbsoluteFolderPath(const std::string &path);

// The folder that holds `path` (an absolute path as above): "/a" for "/a/b",
// "/" for "/a"; empty for the root and for anything that is not absolute.
std::string ParentFolderPath(const std::string &path);
