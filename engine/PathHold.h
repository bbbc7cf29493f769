#pragma once
#include <string>
#include <string_view>

// Whether the folder holds the path, name by name: the path is the folder
// itself or lies below it. "/a" holds "/a" and "/a/b" but not "/ab". A
// folder that ends in "/" (the root "/", or a cache key such as "/a/")
// holds every path that begins with it. The empty folder holds "" and every
// absolute path, as the root does. Paths are compared as bytes, as given:
// nothing is resolved or made canonical.
inline bool HoldsPath(std::string_view folder, std::string_view path)
{
    if (!path.starts_with(folder))
        return false;
    return folder.ends_with('/') || path.size() == folder.size() || path[folder.size()] == '/';
}

// The same, but not the folder itself: the path lies strictly below it.
inline bool HoldsPathBelow(std::string_view folder, std::string_view path)
{
    return path.size() > folder.size() && HoldsPath(folder, path);
}

// A path below a folder: the folder, one "/" (none after a folder that ends
// in one, or an empty folder), then the relative path.
inline std::string JoinPath(const std::string &folder, const std::string &relative)
{
    if (folder.empty() || folder.back() == '/')
        return folder + relative;
    return folder + "/" + relative;
}
