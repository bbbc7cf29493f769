#pragma once
// Files of given bytes and times, for the tests that compare contents.
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

// Writes the file (its folders made first); modified: its time in seconds
// since 1970, or left as the write made it when negative.
inline void WriteBytes(const std::string &path, const std::string &bytes, std::time_t modified = -1)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    if (modified >= 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

inline std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
