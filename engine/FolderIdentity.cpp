/*
 * Records which folder or file a path names by device and inode, and later tells whether the path
 * still leads to it. A capture function fills the identity first; ChangedSince then compares a
 * fresh lstat with it, passing files on to their own check. Captures report through a bool and a
 * text, ChangedSince through a text that is empty when nothing changed.
 */
#include "FolderIdentity.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// "/a/b/" and "/a//b" name /a/b; "." and ".." are left alone, as the lstat
// below judges the path as given.
std::string WithoutTrailingSlashes(std::string path)
{
    // Stopping at one character keeps "/" from becoming an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string TFolderIdentity::ParentPath() const
{
    // "/a/b" gives "/a" and "/a" gives "/"; the root itself has no parent and gives an empty
    // string.
    const std::size_t slash = Path.rfind('/');
    if (slash == std::string::npos || Path == "/")
        return {};
    return slash == 0 ? std::string("/") : Path.substr(0, slash);
}

std::string TFolderIdentity::Name() const
{
    const std::size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool CaptureFolderIdentity(const std::string &path, TFolderIdentity &identity, std::string &why)
{
    // Cleared first, so that a failed capture leaves no earlier identity behind.
    identity = {};
    if (path.empty() || path.front() != '/') {
        why = "The folder's path is not a full path.";
        return false;
    }
    // The slashes must go before the lstat: with "link/" the system would follow the link, and the
    // S_ISLNK test below would never see it.
    const std::string clean = WithoutTrailingSlashes(path);
    struct stat st;
    if (::lstat(clean.c_str(), &st) != 0) {
        why = errno == ENOENT ? "This folder no longer exists."
                              : std::string("This folder cannot be looked at: ") + std::strerror(errno) + ".";
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        why = "This is a link to a folder, not a folder: Dirspan acts on folders only.";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "This is not a folder.";
        return false;
    }
    identity.Path = clean;
    identity.Device = st.st_dev;
    identity.Inode = st.st_ino;
    return true;
}

bool CaptureFileIdentity(const std::string &path, TFolderIdentity &identity, std::string &why)
{
    identity = {};
    if (path.empty() || path.front() != '/') {
        why = "The file's path is not a full path.";
        return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        why = errno == ENOENT ? "This file no longer exists."
                              : std::string("This file cannot be looked at: ") + std::strerror(errno) + ".";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "This is a folder, not a file.";
        return false;
    }
    identity.Path = path;
    identity.Device = st.st_dev;
    identity.Inode = st.st_ino;
    identity.IsFolder = false;
    return true;
}

namespace {

std::string FileChangedSince(const TFolderIdentity &identity)
{
    struct stat st;
    if (::lstat(identity.Path.c_str(), &st) != 0) {
        // ENOTDIR means that something on the way to the file is no longer a folder, so the file
        // is gone from this path too.
        if (errno == ENOENT || errno == ENOTDIR)
            return "This file no longer exists: it was moved, renamed or removed. Nothing was done.";
        return std::string("This file cannot be looked at any more (") + std::strerror(errno) +
               "). Nothing was done.";
    }
    // A file edited in place keeps its inode and passes; another file renamed over the path brings
    // a different inode and does not.
    if (S_ISDIR(st.st_mode) || st.st_dev != identity.Device || st.st_ino != identity.Inode)
        return "This is no longer the file it was: it was renamed or replaced. Nothing was done.";
    return {};
}

} // namespace

std::string ChangedSince(const TFolderIdentity &identity)
{
    if (!identity.IsFolder)
        return FileChangedSince(identity);
    struct stat st;
    if (::lstat(identity.Path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return "This folder no longer exists: it was moved, renamed or removed. Nothing was done.";
        return std::string("This folder cannot be looked at any more (") + std::strerror(errno) +
               "). Nothing was done.";
    }
    // Tested before the general comparison, which a link would fail as well, so that the user gets
    // the more exact reason.
    if (S_ISLNK(st.st_mode))
        return "A link now stands where this folder was. Nothing was done.";
    if (!S_ISDIR(st.st_mode) || st.st_dev != identity.Device || st.st_ino != identity.Inode)
        return "This is no longer the folder it was: it was renamed or replaced. Nothing was done.";
    return {};
}

std::string CanonicalFolderPath(const TFolderIdentity &identity)
{
    if (identity.Path == "/")
        return identity.Path;
    // Only the parent is resolved and the name is put back as it stands, so a link in the last
    // place would not be followed. realpath allocates its result here, hence the free.
    char *parent = ::realpath(identity.ParentPath().c_str(), nullptr);
    if (!parent)
        return {};
    std::string path = parent;
    std::free(parent);
    // A parent of "/" already ends in a slash: "/" and "a" must give "/a", not "//a".
    if (path != "/")
        path += '/';
    return path + identity.Name();
}
