/*
 * Works out where the history is kept from the environment and makes that folder. An empty path
 * means no home was found; it passes from HistoryFolder through HistoryFile, and MakeHistoryFolder
 * turns it into ENOENT.
 */
#include "HistoryPlace.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

std::string HistoryFolder()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/dirspan";
    std::string home;
    if (const char *h = std::getenv("HOME"); h && h[0] == '/')
        home = h;
    else if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    if (home.empty())
        return {};
    return home + "/.local/state/dirspan";
}

std::string HistoryFile()
{
    const std::string folder = HistoryFolder();
    return folder.empty() ? std::string() : folder + "/history.sqlite";
}

bool MakeHistoryFolder(const std::string &folder)
{
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    const std::size_t slash = folder.find_last_of('/');
    // Parents come first: "/a/b/c" asks for "/a/b", and the recursion ends at the first folder
    // that exists. For "/a" the slash is at 0, so no empty parent is asked for.
    if (slash != std::string::npos && slash > 0 && !MakeHistoryFolder(folder.substr(0, slash)))
        return false;
    // Another process may make the folder after the stat above, so EEXIST counts as success.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return true;
}
