/*
 * Reduces the mount table to pairs of device and path, and answers questions about paths from such
 * a list. The caller passes the list in, so a mount made after it was read is not seen.
 */
#include "MountPoints.h"

#include "MountInfo.h"
#include "PathHold.h"

#include <algorithm>
#include <sys/sysmacros.h>

namespace {

// makedev packs the two numbers into the form that stat gives in st_dev.
std::vector<TMountPoint> MountPointsOf(const std::vector<TMountInfo> &table)
{
    std::vector<TMountPoint> mounts;
    mounts.reserve(table.size());
    for (const TMountInfo &mount : table)
        mounts.push_back({makedev(mount.major, mount.minor), mount.mountPoint});
    return mounts;
}

} // namespace

std::vector<TMountPoint> ParseMountPoints(std::string_view text)
{
    return MountPointsOf(ParseMountInfo(text));
}

// A table that cannot be read gives an empty list, the same as one without valid lines.
std::vector<TMountPoint> ReadMountPoints(const std::string &mountInfo)
{
    const std::optional<std::vector<TMountInfo>> table = ReadMountInfo(mountInfo);
    return table ? MountPointsOf(*table) : std::vector<TMountPoint>();
}

// The longest mount point holding the path wins, being the innermost: "/mnt/a" beats "/".
std::string MountPointHolding(const std::vector<TMountPoint> &mounts, const std::string &path)
{
    std::string best;
    for (const TMountPoint &mount : mounts)
        if (HoldsPath(mount.Path, path) && mount.Path.size() >= best.size())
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
    // Several mounts can be stacked on one path, which is listed once, where it first appears.
    for (const TMountPoint &mount : mounts)
        if (mount.Path != folder && HoldsPath(folder, mount.Path) &&
            std::find(below.begin(), below.end(), mount.Path) == below.end())
            below.push_back(mount.Path);
    return below;
}
