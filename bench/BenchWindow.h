#pragma once
#include "MainWindow.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// A bench's window keeps its filter file, count history and settings in a
// folder of the bench's own under the temporary folder, never the user's.
inline TfrmDirspan::TOptions BenchWindowOptions(const std::string &name)
{
    const std::string folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    TfrmDirspan::TOptions options;
    options.FilterFolder = folder;
    options.HistoryFile = folder + "/history.sqlite";
    options.SettingsFile = folder + "/settings.conf";
    return options;
}

// For a bench that takes one path: the exit status after --help (0) or a
// wrong command line (2), with the usage printed; -1 to go on.
inline int CheckOnePathArgument(int argc, char **argv, const char *usage)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    return -1;
}
