#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The space of a mounted file system, in bytes.
struct TDiskSpace {
    std::uint64_t total = 0;
    std::uint64_t free = 0;      // not in use
    std::uint64_t available = 0; // what a user other than root may still write
};

// What the tree knows of one disk's space.
struct TDiskUsage {
    enum class State { Unknown, Known, Failed, NotResponding };
    State state = State::Unknown;
    TDiskSpace space;
};

// From 90 % used on, a disk's bar turns orange.
constexpr double kCriticalUse = 0.90;

// statvfs on the mount point; nothing when it fails. May block for as long as
// a network server does not answer.
std::optional<TDiskSpace> ReadDiskSpace(const std::string &mountPoint);

using TDiskSpaceReader = std::function<std::optional<TDiskSpace>(const std::string &mountPoint)>;

// The reader the folder tree asks, ReadDiskSpace unless a test put its own
// in place. Called on threads of the tree's own, so a reader must be safe
// to call from any thread.
TDiskSpaceReader CurrentDiskSpaceReader();

// Installs a reader for its own lifetime and puts the previous one back.
class ScopedDiskSpaceReader {
public:
    explicit ScopedDiskSpaceReader(TDiskSpaceReader reader);
    ~ScopedDiskSpaceReader();
    ScopedDiskSpaceReader(const ScopedDiskSpaceReader &) = delete;
    ScopedDiskSpaceReader &operator=(const ScopedDiskSpaceReader &) = delete;

private:
    TDiskSpaceReader previous_;
};

// The share of the space that cannot be written any more, as df counts it:
// used / (used + available), so a disk whose reserve is all that is left
// is full. 0 for a file system without size.
double UsedFraction(const TDiskSpace &space);

// A disk size in the units that disks are sold in (1 GB = 1000 MB): "412 GB",
// "1.5 TB", "1 TB", "512 bytes".
QString DiskSizeText(std::uint64_t bytes);

// "412 GB free of 1 TB".
QString DiskSpaceText(const TDiskSpace &space);
