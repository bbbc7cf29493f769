#pragma once
#include "Size.h"

#include <cstdint>
#include <string_view>

// Why a saved scan holds an entry without its contents.
enum class TScanExcluded : std::uint8_t {
    None,
    Pattern,     // left out by the scanner's own patterns
    OtherFs,     // on another file system than the scan's root
    KernelFs,    // on a kernel pseudo file system (proc, sysfs...)
    FirmLink,    // a macOS firm link
};

// One entry of a saved scan as it is written or read: a folder or any
// other file (symbolic links, devices and the like included).
struct TScanEntry {
    std::string_view Name; // raw bytes; the root's is its full path
    Size ASize = 0;        // st_size
    Size DSize = 0;        // allocated: st_blocks * 512
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint32_t Links = 1; // hard links; 1 when not known
    bool Folder = false;
    bool HardLinked = false; // several names: counted once per folder total
    bool ReadError = false;
    int ReadErrno = 0;       // why, when known (a scan file does not say)
    bool NotRegular = false; // neither a regular file nor a folder
    TScanExcluded Excluded = TScanExcluded::None;
};

// Receives a scan in the order it is written: a folder, its entries (with
// each subfolder's own entries between its BeginFolder and EndFolder), then
// its EndFolder.
class TScanSink {
public:
    virtual ~TScanSink() = default;
    virtual void BeginFolder(const TScanEntry &folder) = 0;
    virtual void File(const TScanEntry &file) = 0;
    virtual void EndFolder() = 0;
};
