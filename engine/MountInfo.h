#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of /proc/self/mountinfo, the kernel's table of what is mounted
// where. The one reader of that table: the folder tree's disks, the folder
// actions' mount point checks and the walk's skipping of kernel file
// systems all take their entries from here.
struct TMountInfo {
    unsigned mountId = 0;
    unsigned parentId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    // The folder of the file system that is mounted here: "/" for the whole
    // of it, another folder for a bind mount (or a btrfs subvolume).
    std::string root;
    std::string mountPoint; // as bytes
    std::string options;    // the mount's own, such as "rw,relatime"
    std::string fsType;
    std::string source;     // a device, "server:/export", "//nas/share", "tmpfs"...
};

// A field of the table as the bytes it stands for: the kernel writes
// blanks, tabs, newlines and backslashes in names as octal escapes such as
// "\040". A backslash not followed by three octal digits stays as it is.
std::string UnescapeMountField(std::string_view field);

// The lines of the table: mount id, parent id, major:minor, root, mount
// point, options, optional fields ("shared:1"...) up to "-", type, source,
// super options. Lines that do not have this shape are skipped.
std::vector<TMountInfo> ParseMountInfo(std::string_view text);

// The table in the file (the running system's by default); nothing when it
// cannot be read.
std::optional<std::vector<TMountInfo>> ReadMountInfo(const std::string &path = "/proc/self/mountinfo");
