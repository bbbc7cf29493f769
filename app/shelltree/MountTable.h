#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A mounted file system as the kernel lists it in /proc/self/mounts.
struct TMountedVolume {
    std::string device;
    std::string mountPoint;
    std::string fsType;
};

// Reads the lines of a mounts table (fstab format: device, mount point,
// type, options...). The kernel writes blanks, tabs, newlines and
// backslashes in names as octal escapes such as "\040"; they are decoded.
// Lines with fewer than three fields are skipped.
std::vector<TMountedVolume> ParseMountTable(std::string_view text);

// Whether a mount holds files the user keeps: a block device or a network
// or pooled file system. Kernel interfaces (proc, sysfs, cgroup...), memory
// file systems (tmpfs, ramfs), container layers (overlay) and read-only
// package images (squashfs, as snaps mount them) are not.
bool IsDiskVolume(const TMountedVolume &volume);

// The folders that the tree lists under the computer: "/" first, then the
// mount points of disk volumes in the order of the table, each once (a point
// mounted twice is listed once), and only those that are folders (bind
// mounts of single files are skipped). isFolder is asked about each
// candidate mount point.
std::vector<TMountedVolume> SelectDiskVolumes(
    const std::vector<TMountedVolume> &table,
    const std::function<bool(const std::string &)> &isFolder);

// SelectDiskVolumes over /proc/self/mounts; just "/" when it cannot be read.
std::vector<TMountedVolume> ReadDiskVolumes();
