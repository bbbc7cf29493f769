#include "FilterLocation.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef DIRSPAN_DATA_FROM_BIN
#define DIRSPAN_DATA_FROM_BIN "../share/dirspan"
#endif

namespace FilterSet {
namespace {

bool IsAbsolute(const std::string &path)
{
    return !path.empty() && path.front() == '/';
}

std::string Join(std::string folder, std::string_view name)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    folder += name;
    return folder;
}

std::string AccountHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

bool IsFolder(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TFilterPlace ChooseFilterPlace(const TFilterPlaceFacts &facts)
{
    TFilterPlace place;
    if (!facts.DataFolder.empty())
        place.Defaults = Join(facts.DataFolder, FilterFileName);

    // An installed program serves every user of the machine, so even root,
    // who can write /usr/bin, keeps the list in a folder of its own.
    if (facts.ExecutableFolderWritable && facts.DataFolder.empty()) {
        place.File = FilterFilePath(facts.ExecutableFolder);
        return place;
    }
    std::string config;
    // Relative values are to be ignored, as the base directory rules say.
    if (IsAbsolute(facts.XdgConfigHome))
        config = facts.XdgConfigHome;
    else if (IsAbsolute(facts.Home))
        config = Join(facts.Home, ".config");
    if (config.empty()) {
        // No home to keep it in: the executable's folder is all there is,
        // and a save there reports why it fails.
        place.File = FilterFilePath(facts.ExecutableFolder);
        return place;
    }
    place.File = FilterFilePath(Join(config, "dirspan"));
    place.MakeFolder = true;
    return place;
}

TFilterPlaceFacts GatherFilterPlaceFacts()
{
    TFilterPlaceFacts facts;
    facts.ExecutableFolder = ExecutableFolder();
    facts.ExecutableFolderWritable =
        ::faccessat(AT_FDCWD, facts.ExecutableFolder.c_str(), W_OK, AT_EACCESS) == 0;
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"))
        facts.XdgConfigHome = xdg;
    if (const char *home = std::getenv("HOME"); home && *home)
        facts.Home = home;
    else
        facts.Home = AccountHome();
    const std::string data =
        std::filesystem::path(Join(facts.ExecutableFolder, DIRSPAN_DATA_FROM_BIN)).lexically_normal().string();
    // Installed: the default filter list is there. The build folder has a
    // share/dirspan too (the translations), but no list.
    if (IsFolder(data) && std::filesystem::is_regular_file(Join(data, FilterFileName)))
        facts.DataFolder = data;
    return facts;
}

TFilterPlace FindFilterPlace()
{
    return ChooseFilterPlace(GatherFilterPlaceFacts());
}

TFilterPlace FixedFilterPlace(const std::string &file)
{
    TFilterPlace place;
    place.File = file;
    return place;
}

TLoadedFilters LoadFilterPlace(const TFilterPlace &place)
{
    TLoadedFilters loaded = ReadFilterFile(place.File);
    if (!loaded.Exists && !place.Defaults.empty())
        loaded = ReadFilterFile(place.Defaults);
    return loaded;
}

void PrepareFilterFolder(const TFilterPlace &place)
{
    if (!place.MakeFolder)
        return;
    const std::string folder = std::filesystem::path(place.File).parent_path().string();
    // Each missing folder from the top down, 0700 as the base directory
    // rules ask for folders made there.
    std::string partial;
    std::size_t next = 0;
    while (next != std::string::npos) {
        next = folder.find('/', next + 1);
        partial = folder.substr(0, next);
        if (partial.empty() || IsFolder(partial))
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw FilterFileError("Cannot write the filter file \"" + place.File + "\": cannot make the folder \"" +
                                  partial + "\": " + std::strerror(errno));
    }
}

} // namespace FilterSet
