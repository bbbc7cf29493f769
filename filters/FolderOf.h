#pragma once
#include <string>

namespace FilterSet {

// The folder that holds `path`, as open() takes it: "." for a bare name,
// "/" for a name just below the root. (std::filesystem's parent_path gives
// an empty path for a bare name, which open() refuses.)
inline std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace FilterSet
