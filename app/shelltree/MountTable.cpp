/*
 * Turns the system's mount table into the list of disks to show. ReadDiskVolumes reads the table
 * and hands it to SelectDisks together with functions that answer questions about folders,
 * removable media and labels. SelectDisks filters the mounts by type, source and place, then
 * merges them by device number so that a file system appears once. Network mounts are kept away
 * from all three questions, since these could touch or depend on a server that does not answer.
 */
#include "MountTable.h"

#include "PathHold.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// udev writes blanks and other bytes of a label as "\x20".
std::string DecodeHexEscapes(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // The end pointer shows that both characters after "\x" were hex digits; otherwise the
        // backslash is copied like any other character. "My\x20Disk" becomes "My Disk", with i
        // stepping over the three characters after the backslash.
        unsigned value = 0;
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x'
            && std::from_chars(name.data() + i + 2, name.data() + i + 4, value, 16).ptr == name.data() + i + 4) {
            out += static_cast<char>(value);
            i += 3;
            continue;
        }
        out += name[i];
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool HasOption(std::string_view options, std::string_view option)
{
    // Compares whole options between commas, so "rw" is found in "nosuid,rw" but not in "rwx". The
    // last option has no comma after it; its end is then the text's size, and the next start lies
    // past it and ends the loop.
    size_t start = 0;
    while (start <= options.size()) {
        const size_t end = std::min(options.find(',', start), options.size());
        if (options.substr(start, end - start) == option)
            return true;
        start = end + 1;
    }
    return false;
}

// A file that cannot be opened reads as an empty string, which SystemIsRemovable takes as not
// removable.
std::string ReadWholeFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool SystemIsRemovable(unsigned major, unsigned minor)
{
    std::error_code error;
    // The entry in /sys/dev/block is a link; resolved, its path runs through the buses the device
    // hangs on, which is what the search for "/usb" relies on.
    const fs::path device =
        fs::canonical("/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), error);
    if (error)
        return false;
    // Disks on USB often say they are fixed; the bus tells.
    if (device.native().find("/usb") != std::string::npos)
        return true;
    // A partition's directory lies inside that of its disk, and the "removable" flag belongs to
    // the disk. For sdb1 the flag is therefore read from sdb.
    const fs::path disk = fs::exists(device / "partition", error) ? device.parent_path() : device;
    return ReadWholeFile((disk / "removable").native()).starts_with('1');
}

std::string SystemLabelOf(const std::string &device)
{
    if (!StartsWith(device, "/dev/"))
        return {};
    std::error_code error;
    // Both sides are resolved before they are compared, because the mount's source may itself be a
    // link, as device mapper names are.
    const fs::path target = fs::canonical(device, error);
    if (error)
        return {};
    for (fs::directory_iterator entry("/dev/disk/by-label", error), end; !error && entry != end;
         entry.increment(error)) {
        // A separate error code, so that one dangling link skips its own entry; the loop's
        // condition tests the other one and would end the search.
        std::error_code linkError;
        if (fs::canonical(entry->path(), linkError) == target && !linkError)
            return DecodeHexEscapes(entry->path().filename().native());
    }
    return {};
}

} // namespace

TMountFacts SystemMountFacts()
{
    return {[](const std::string &path) {
                std::error_code error;
                return fs::is_directory(path, error);
            },
            SystemIsRemovable, SystemLabelOf};
}

// The type must match exactly. A type that is not in this list is treated as local, and
// SelectDisks will then ask about its folder and label.
bool IsNetworkMount(const TMountInfo &mount)
{
    static constexpr std::array<std::string_view, 16> networkTypes = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph",
        "glusterfs", "fuse.glusterfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "davfs", "lustre", "9p"};
    return std::find(networkTypes.begin(), networkTypes.end(), mount.fsType) != networkTypes.end();
}

bool IsUserDataMount(const TMountInfo &mount)
{
    // Package images and container layers borrow a device name (snaps mount
    // squashfs on /dev/loopN), yet hold nothing of the user's.
    static constexpr std::array<std::string_view, 4> notDisks = {"squashfs", "overlay", "devtmpfs", "autofs"};
    static constexpr std::array<std::string_view, 2> memoryTypes = {"tmpfs", "ramfs"};
    // Where the system keeps its own memory file systems.
    static constexpr std::array<std::string_view, 8> systemPlaces = {
        "/dev", "/proc", "/sys", "/run", "/tmp", "/var/run", "/var/lock", "/var/tmp"};

    // Must come before the test for "/dev/" at the end, which a squashfs on a loop device would
    // pass.
    if (std::find(notDisks.begin(), notDisks.end(), mount.fsType) != notDisks.end())
        return false;
    // The source of these is a server, share or pool name rather than a path under /dev, so the
    // last test would turn them down.
    if (IsNetworkMount(mount) || mount.fsType == "zfs")
        return true;
    if (std::find(memoryTypes.begin(), memoryTypes.end(), mount.fsType) != memoryTypes.end()) {
        const bool systemPlace = std::any_of(systemPlaces.begin(), systemPlaces.end(),
                                             [&](std::string_view place) { return HoldsPath(place, mount.mountPoint); });
        return !systemPlace && HasOption(mount.options, "rw");
    }
    return StartsWith(mount.source, "/dev/");
}

std::vector<TMountedVolume> SelectDisks(const std::vector<TMountInfo> &table, const TMountFacts &facts)
{
    // A later mount at the same place hides the earlier one.
    std::map<std::string, size_t> topmost;
    // Later rows overwrite earlier ones, which leaves the index of the last mount at each place.
    for (size_t i = 0; i < table.size(); ++i)
        topmost[table[i].mountPoint] = i;
    const auto visible = [&](size_t i) { return topmost.at(table[i].mountPoint) == i; };

    const auto volumeOf = [&](const TMountInfo &mount) {
        const bool network = IsNetworkMount(mount);
        TMountedVolume volume{mount.source, mount.mountPoint, mount.fsType};
        volume.network = network;
        if (!network) {
            if (facts.labelOf)
                volume.label = facts.labelOf(mount.source);
            if (facts.isRemovable && StartsWith(mount.source, "/dev/"))
                volume.removable = facts.isRemovable(mount.major, mount.minor);
        }
        return volume;
    };

    std::vector<TMountedVolume> volumes;
    // The root comes first even when it is an overlay or tmpfs (containers,
    // live systems): every folder is reachable from it.
    std::set<std::pair<unsigned, unsigned>> listed;
    // Searched from the end, since the last mount at "/" is the one in view.
    const auto root = std::find_if(table.rbegin(), table.rend(), [](const auto &m) { return m.mountPoint == "/"; });
    if (root != table.rend()) {
        volumes.push_back(volumeOf(*root));
        // Remembers the root's device number, so that bind mounts of the same file system
        // elsewhere are passed over below.
        listed.insert({root->major, root->minor});
    } else {
        // Without a root in the table, as when it could not be read, the list still begins with a
        // bare "/" entry.
        volumes.push_back({"", "/", ""});
    }

    // Each other file system at the place that mounts the whole of it, or
    // else at its first place.
    std::map<std::pair<unsigned, unsigned>, size_t> chosen;
    std::vector<std::pair<unsigned, unsigned>> order;
    for (size_t i = 0; i < table.size(); ++i) {
        const TMountInfo &mount = table[i];
        if (!visible(i) || !StartsWith(mount.mountPoint, "/") || !IsUserDataMount(mount))
            continue;
        const std::pair device{mount.major, mount.minor};
        if (listed.count(device))
            continue;
        const bool network = IsNetworkMount(mount);
        // The network test comes first, so that a share's mount point is never examined here.
        if (!network && facts.isFolder && !facts.isFolder(mount.mountPoint))
            continue;
        const auto found = chosen.find(device);
        if (found == chosen.end()) {
            chosen[device] = i;
            // The device's position is fixed at its first accepted mount; a better place found
            // later changes only the index in chosen.
            order.push_back(device);
        } else if (table[found->second].root != "/" && mount.root == "/") {
            // Only a partial mount gives way, and only to a whole one. If a device's folder
            // "/music" is mounted at /a and its root "/" at /b, the disk is listed at /b; a
            // further whole mount at /c changes nothing.
            found->second = i;
        }
    }
    // Labels and removable flags are looked up only now, once for each chosen disk rather than for
    // every row of the table.
    for (const auto &device : order)
        volumes.push_back(volumeOf(table[chosen[device]]));
    return volumes;
}

std::vector<TMountedVolume> ReadDiskVolumes()
{
    // A failed read becomes an empty table, for which SelectDisks returns "/" alone.
    return SelectDisks(ReadMountInfo().value_or(std::vector<TMountInfo>()), SystemMountFacts());
}
