#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// One line of the mount table (/proc/self/mountinfo): the file system's
// device and the folder it is mounted on. A bind mount has the device of
// the file system it shows, so only this table tells it from a folder.
struct TMountPoint {
    dev_t Device = 0;
    std::string Path; // as bytes, the kernel's "\040" escapes decoded
};

// The mounts in table order (a later mount on the same folder hides an
// earlier one); empty when the table cannot be read.
std::vector<TMountPoint> ReadMountPoints(const std::string &mountInfo = "/proc/self/mountinfo");
std::vector<TMountPoint> ParseMountPoints(std::string_view text);

// The folder the path's file system is mounted on: the longest mount point
// that holds the path. path must be canonical (no links, no "." or "..").
std::string MountPointHolding(const std::vector<TMountPoint> &mounts, const std::string &path);

// Whether a mount point is exactly at the path (canonical).
bool IsListedMountPoint(const std::vector<TMountPoint> &mounts, const std::string &path);

// The mount points strictly inside the folder (canonical), in table order,
// each once: "/a/b" holds "/a/b/c" but neither "/a/b" nor "/a/bc".
std::vector<std::string> MountPointsBelow(const std::vector<TMountPoint> &mounts, const std::string &folder);
