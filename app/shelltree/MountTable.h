#pragma once
#include "MountInfo.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A disk as the folder tree lists it under the computer.
struct TMountedVolume {
    TMountedVolume() = default;
    TMountedVolume(std::string device_, std::string mountPoint_, std::string fsType_, std::string label_ = {},
                   bool removable_ = false, bool network_ = false)
        : device(std::move(device_)), mountPoint(std::move(mountPoint_)), fsType(std::move(fsType_)),
          label(std::move(label_)), removable(removable_), network(network_)
    {
    }

    std::string device;     // the mount's source
    std::string mountPoint;
    std::string fsType;
    std::string label;      // the file system's label; empty when it has none
    bool removable = false; // a USB stick, a card, a disc
    bool network = false;   // a share on another machine, which may stop answering
};

// What the choice of disks asks of the system; tests answer by hand.
struct TMountFacts {
    // Whether the mount point is a folder (a bind mount may be of one file).
    // Never asked about a network mount, whose server may not answer.
    std::function<bool(const std::string &path)> isFolder;
    // Whether the block device major:minor sits on a removable medium.
    std::function<bool(unsigned major, unsigned minor)> isRemovable;
    // The label of the file system on the device; empty for none.
    std::function<std::string(const std::string &device)> labelOf;
};

// The facts of this machine: stat, /sys/dev/block and /dev/disk/by-label.
TMountFacts SystemMountFacts();

// Kinds of mounts, told by the file system type, the source and the place.
bool IsNetworkMount(const TMountInfo &mount);
// Whether a mount holds files the user keeps: a block device, a network or
// pooled file system, or a writable memory file system that someone mounted
// outside the system's own places (/dev, /run, /tmp...). Kernel interfaces,
// container layers (overlay) and package images (squashfs, as snaps mount
// them on loop devices) are not.
bool IsUserDataMount(const TMountInfo &mount);

// The disks that the tree lists under the computer: "/" first, then each
// other file system that holds user data once, in the order of the table.
// A file system mounted at several places (bind mounts) is listed at the
// place that mounts the whole of it, or else at its first place; one that
// "/" already shows is not listed again. A mount hidden by a later mount at
// the same place is skipped, and so is a bind mount of a single file.
std::vector<TMountedVolume> SelectDisks(const std::vector<TMountInfo> &table, const TMountFacts &facts);

// SelectDisks over /proc/self/mountinfo; just "/" when it cannot be read.
std::vector<TMountedVolume> ReadDiskVolumes();
