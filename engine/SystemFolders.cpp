/*
 * Lists folders that need special care: two fixed lists, and the other users' homes read from the
 * password database. The fixed lists are given whether or not a folder exists here, while a home
 * is listed only if it is an existing folder.
 */
#include "SystemFolders.h"

#include <algorithm>
#include <pwd.h>
#include <sys/stat.h>

std::vector<std::string> StandardSystemFolders()
{
    std::vector<std::string> folders = {
        "/bin",  "/boot", "/dev",  "/efi", "/etc", "/home", "/lib", "/lib32", "/lib64", "/libx32", "/media",
        "/mnt",  "/opt",  "/proc", "/root", "/run", "/sbin", "/snap", "/srv", "/sys",   "/tmp",   "/usr",
        "/var",
    };
    for (const char *name : {"bin", "games", "include", "lib", "lib32", "lib64", "libexec", "libx32", "local", "sbin",
                             "share", "src"})
        folders.push_back(std::string("/usr/") + name);
    for (const char *name : {"bin", "etc", "games", "include", "lib", "libexec", "man", "sbin", "share", "src"})
        folders.push_back(std::string("/usr/local/") + name);
    for (const char *name : {"account", "backups", "cache", "crash", "games", "lib", "local", "lock", "log", "mail",
                             "opt", "run", "spool", "tmp", "yp"})
        folders.push_back(std::string("/var/") + name);
    return folders;
}

std::vector<std::string> StandardPackageFolders()
{
    return {"/bin", "/boot", "/efi", "/etc", "/lib", "/lib32", "/lib64", "/libx32",
            "/opt", "/sbin", "/snap", "/usr", "/var/lib"};
}

std::vector<std::string> OtherUsersHomes(uid_t self)
{
    std::vector<std::string> homes;
    ::setpwent();
    while (const passwd *user = ::getpwent()) {
        if (user->pw_uid == self || !user->pw_dir || user->pw_dir[0] != '/')
            continue;
        // Copied, because the next getpwent may overwrite the entry that user points to.
        const std::string home = user->pw_dir;
        struct stat st;
        // The root is left out however many slashes it is written with. stat follows links, so a
        // home that is a link to a folder counts.
        if (home.find_first_not_of('/') == std::string::npos || ::stat(home.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            continue;
        // Several users may share one home.
        if (std::find(homes.begin(), homes.end(), home) == homes.end())
            homes.push_back(home);
    }
    ::endpwent();
    return homes;
}
