/*
 * Measures a mounted file system with statvfs and turns the figures into a used fraction and
 * display text. The function that does the reading sits in one process-wide slot behind a mutex.
 * Callers copy it out and run the copy unlocked, while a scoped object swaps another one in and
 * later restores the old.
 */
#include "DiskSpace.h"

#include <array>
#include <cmath>
#include <mutex>
#include <sys/statvfs.h>
#include <utility>

namespace {

// Guards the reader, which is copied out on threads of the tree's own.
std::mutex &ReaderMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold ReaderMutex for as long as the returned reference is used.
TDiskSpaceReader &Reader()
{
    static TDiskSpaceReader reader = ReadDiskSpace;
    return reader;
}

} // namespace

std::optional<TDiskSpace> ReadDiskSpace(const std::string &mountPoint)
{
    struct statvfs info {};
    if (::statvfs(mountPoint.c_str(), &info) != 0)
        return std::nullopt;
    // The block counts are in units of f_frsize; f_bsize stands in when that is 0.
    const std::uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    return TDiskSpace{info.f_blocks * unit, info.f_bfree * unit, info.f_bavail * unit};
}

TDiskSpaceReader CurrentDiskSpaceReader()
{
    // The lock covers only the copying, so a reader that blocks holds up nobody else.
    std::lock_guard lock(ReaderMutex());
    return Reader();
}

ScopedDiskSpaceReader::ScopedDiskSpaceReader(TDiskSpaceReader reader)
{
    std::lock_guard lock(ReaderMutex());
    previous_ = std::exchange(Reader(), std::move(reader));
}

// Nested objects must go in reverse order of creation, or a stale reader ends up installed.
ScopedDiskSpaceReader::~ScopedDiskSpaceReader()
{
    std::lock_guard lock(ReaderMutex());
    Reader() = std::move(previous_);
}

double UsedFraction(const TDiskSpace &space)
{
    // The figures are unsigned, so free above total would wrap to a huge number; it counts as
    // nothing used. With total 100, free 10 and available 5, the result is 90 / 95, about 0.947.
    const std::uint64_t used = space.total > space.free ? space.total - space.free : 0;
    const std::uint64_t usable = used + space.available;
    return usable == 0 ? 0.0 : static_cast<double>(used) / static_cast<double>(usable);
}

QString DiskSizeText(std::uint64_t bytes)
{
    static constexpr std::array<const char *, 6> units = {"kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    double value = static_cast<double>(bytes) / 1000.0;
    size_t unit = 0;
    // Rounded first, so that 999.7 GB reads "1 TB" rather than "1000 GB".
    const auto rounded = [](double v) { return v < 10.0 ? std::round(v * 10.0) / 10.0 : std::round(v); };
    // 999.7 GB rounds to 1000, so it is divided once more to 0.9997 TB, shown as "1 TB". The bound
    // on unit keeps the index inside the array.
    while (rounded(value) >= 1000.0 && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    const double shown = rounded(value);
    // One decimal below 10, and none when it is 0: "1.5 TB", "1 TB", "412 GB".
    const bool decimal = shown < 10.0 && shown != std::floor(shown);
    return QStringLiteral("%1 %2").arg(QString::number(shown, 'f', decimal ? 1 : 0), units[unit]);
}

QString DiskSpaceText(const TDiskSpace &space)
{
    return QStringLiteral("%1 free of %2").arg(DiskSizeText(space.available), DiskSizeText(space.total));
}
