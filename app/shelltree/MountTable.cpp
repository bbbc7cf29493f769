#include "MountTable.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// "\040" and friends back to the byte they stand for.
std::string DecodeOctalEscapes(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()
            && isOctal(field[i + 1]) && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3)
                                     | (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::vector<TMountedVolume> ParseMountTable(std::string_view text)
{
    std::vector<TMountedVolume> table;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, fsType;
        if (!(fields >> device >> mountPoint >> fsType))
            continue;
        table.push_back({DecodeOctalEscapes(device), DecodeOctalEscapes(mountPoint),
                         DecodeOctalEscapes(fsType)});
    }
    return table;
}

bool IsDiskVolume(const TMountedVolume &volume)
{
    // Kernel, memory and packaging file systems that can sit on a /dev/ device
    // name or borrow one.
    static constexpr std::array<std::string_view, 8> notDisks = {
        "squashfs", "overlay", "tmpfs", "ramfs", "devtmpfs", "proc", "sysfs", "autofs"};
    // File systems whose source is no device node: network shares and pools.
    static constexpr std::array<std::string_view, 8> remoteOrPooled = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "zfs", "fuse.sshfs", "9p"};

    if (std::find(notDisks.begin(), notDisks.end(), volume.fsType) != notDisks.end())
        return false;
    if (std::find(remoteOrPooled.begin(), remoteOrPooled.end(), volume.fsType)
        != remoteOrPooled.end())
        return true;
    return StartsWith(volume.device, "/dev/");
}

std::vector<TMountedVolume> SelectDiskVolumes(
    const std::vector<TMountedVolume> &table,
    const std::function<bool(const std::string &)> &isFolder)
{
    std::vector<TMountedVolume> volumes;
    // The root comes first even when it is an overlay or tmpfs (containers,
    // live systems): every folder is reachable from it.
    TMountedVolume root{"", "/", ""};
    for (const auto &entry : table)
        if (entry.mountPoint == "/")
            root = entry;
    volumes.push_back(root);

    for (const auto &entry : table) {
        if (!IsDiskVolume(entry) || !StartsWith(entry.mountPoint, "/"))
            continue;
        const bool listed = std::any_of(volumes.begin(), volumes.end(), [&](const auto &v) {
            return v.mountPoint == entry.mountPoint;
        });
        if (listed || !isFolder(entry.mountPoint))
            continue;
        volumes.push_back(entry);
    }
    return volumes;
}

std::vector<TMountedVolume> ReadDiskVolumes()
{
    std::ifstream file("/proc/self/mounts");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return SelectDiskVolumes(ParseMountTable(text), [](const std::string &path) {
        std::error_code error;
        return std::filesystem::is_directory(path, error);
    });
}
