/*
 * Deletes one file by its name in an opened parent folder, after turning away folders, changed
 * files and whatever WhyNotActOn objects to.
 */
#include "FileRemoval.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string RemoveFile(const TFolderIdentity &file, const TActPlaces &places)
{
    if (file.IsFolder)
        return "This is a folder, not a file.";
    if (std::string why = ChangedSince(file); !why.empty())
        return why;
    if (std::string why = WhyNotActOn(file, places); !why.empty())
        return why;
    const std::string parentPath = file.ParentPath();
    const int parent = ::open(parentPath.empty() ? "/" : parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return std::string("Cannot open the folder of this file: ") + std::strerror(errno) + ".";
    // The open parent descriptor keeps the lookup and the unlink in the same folder, even when a
    // folder above it is renamed meanwhile. AT_SYMLINK_NOFOLLOW makes the comparison use a link's
    // own inode, as the capture did.
    const std::string name = file.Name();
    struct stat st;
    std::string why;
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != file.Device ||
        st.st_ino != file.Inode || S_ISDIR(st.st_mode))
        why = "This file moved while it was being looked at. Nothing was done.";
    else if (::unlinkat(parent, name.c_str(), 0) != 0)
        why = std::string("Cannot delete this file: ") + std::strerror(errno) + ".";
    ::close(parent);
    return why;
}
