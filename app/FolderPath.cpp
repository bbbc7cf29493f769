/*
 * Works out folder paths by their text; the system is asked only for the current folder, when a
 * path is relative. Trailing slashes are cut, but a lone "/" is kept.
 */
#include "FolderPath.h"

#include <filesystem>
#include <system_error>

std::string AbsoluteFolderPath(const std::string &path)
{
    if (path.empty())
        return path;
    std::filesystem::path joined(path);
    if (joined.is_relative()) {
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        // If the current folder cannot be read, the path stays relative.
        if (!error)
            joined = here / joined;
    }
    std::string normal = joined.lexically_normal().native();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string ParentFolderPath(const std::string &path)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder.front() != '/' || folder == "/")
        return {};
    const std::size_t slash = folder.find_last_of('/');
    // A slash at 0 means the parent is the root.
    return slash == 0 ? std::string("/") : folder.substr(0, slash);
}
