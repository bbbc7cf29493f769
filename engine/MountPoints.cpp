#include "MountPoints.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>

namespace {

// The kernel writes blanks, tabs, newlines and backslashes as "\ooo".
std::string Unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// Whether folder holds path, component by component: "/a" holds "/a/b"
// but not "/ab".
bool Holds(const std::string &folder, const std::string &path)
{
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

std::vector<TMountPoint> ParseMountPoints(std::string_view text)
{
    // Fields: id parent major:minor root mount-point options ...
    std::vector<TMountPoint> mounts;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, majmin, root, point;
        if (!(fields >> id >> parent >> majmin >> root >> point))
            continue;
        unsigned major = 0, minor = 0;
        if (std::sscanf(majmin.c_str(), "%u:%u", &major, &minor) != 2)
            continue;
        mounts.push_back({makedev(major, minor), Unescape(point)});
    }
    return mounts;
}

std::vector<TMountPoint> ReadMountPoints(const std::string &mountInfo)
{
    std::ifstream in(mountInfo);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountPoints(text.str());
}

std::string MountPointHolding(const std::vector<TMountPoint> &mounts, const std::string &path)
{
    std::string best;
    for (const TMountPoint &mount : mounts)
        if (Holds(mount.Path, path) && mount.Path.size() >= best.size())
            best = mount.Path;
    return best.empty() ? std::string("/") : best;
}

bool IsListedMountPoint(const std::vector<TMountPoint> &mounts, const std::string &path)
{
    for (const TMountPoint &mount : mounts)
        if (mount.Path == path)
            return true;
    return false;
}

std::vector<std::string> MountPointsBelow(const std::vector<TMountPoint> &mounts, const std::string &folder)
{
    std::vector<std::string> below;
    for (const TMountPoint &mount : mounts)
        if (mount.Path != folder && Holds(folder, mount.Path) &&
            std::find(below.begin(), below.end(), mount.Path) == below.end())
            below.push_back(mount.Path);
    return below;
}
