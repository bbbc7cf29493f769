#pragma once
#include "Size.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

// What a total measures.
enum class TMeasure : std::uint8_t {
    FileSize,  // every name's size as the listing gives it
    DiskUsage, // allocated blocks, a file of several hard links once per folder
};

// A file by device and inode, to count a file of several hard links once.
struct TInode {
    dev_t Device;
    ino_t Number;
    bool operator==(const TInode &) const = default;
};
struct TInodeHash {
    std::size_t operator()(const TInode &inode) const noexcept
    {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(inode.Number) * 31u + inode.Device);
    }
};

// The files of several hard links counted in a total of the size on disk,
// with the size each added: a total that holds them can be merged with
// another that may hold the same files, counting each once.
using TLinkedFiles = std::unordered_map<TInode, Size, TInodeHash>;
using TSharedLinkedFiles = std::shared_ptr<const TLinkedFiles>;

// The reason a folder is marked with when its file system gave no answer
// in time (a hung FUSE or network mount; a soft NFS mount says the same).
inline constexpr int kNotResponding = ETIMEDOUT;

// The folders below one folder that a walk could not read, so that a total
// can say it is only a lower bound.
struct TUnreadable {
    static constexpr std::size_t Kept = 5; // paths kept, for a hint to name

    std::int64_t Count = 0;
    // Of Count, those whose file system did not answer (kNotResponding).
    std::int64_t NotResponding = 0;
    std::vector<std::pair<std::string, int>> First; // path and errno

    void Add(std::string path, int error);
    void Add(const TUnreadable &other);
    bool operator==(const TUnreadable &) const = default;
};

// One folder's totals by filter string and measure. Filter strings compare
// byte for byte: "*.JPG" and "*.jpg" select different files, so they must
// not share a total.
class TDirspan {
public:
    // One total. A cache holds one for each folder below every folder
    // counted, so the rare parts (folders that could not be read, files of
    // several links) are kept apart, only where there are some.
    class TFilterSize {
    public:
        TFilterSize(std::string filter, Size value, TMeasure measure, TUnreadable unreadable = {},
                    TSharedLinkedFiles linked = {});
        TFilterSize(const TFilterSize &other);
        TFilterSize(TFilterSize &&) noexcept = default;
        TFilterSize &operator=(TFilterSize other) noexcept;
        ~TFilterSize() = default;

        std::string Filter;
        Size Value;
        TMeasure Measure = TMeasure::FileSize;

        // Empty when every folder below could be read.
        const TUnreadable &Unreadable() const noexcept;
        // Size on disk only: the files of several links the total holds;
        // null when there are none.
        const TSharedLinkedFiles &Linked() const noexcept;
        void SetUnreadable(TUnreadable unreadable);
        void SetLinked(TSharedLinkedFiles linked);

    private:
        struct TRare {
            TUnreadable Unreadable;
            TSharedLinkedFiles Linked;
        };
        void DropRareIfEmpty() noexcept;
        std::unique_ptr<TRare> rare_;
    };

    TDirspan(std::string_view filter, Size size, TMeasure measure = TMeasure::FileSize, TUnreadable unreadable = {},
             TSharedLinkedFiles linked = {});

    bool FilterHasSizeInfo(std::string_view filter, TMeasure measure = TMeasure::FileSize) const;
    // 0 when no total is held for the filter string.
    Size GetFilterSize(std::string_view filter, TMeasure measure = TMeasure::FileSize) const;
    // The held total with what could not be read; null when none is held.
    const TFilterSize *Find(std::string_view filter, TMeasure measure) const;
    void RemoveSizeInfo(std::string_view filter, TMeasure measure = TMeasure::FileSize);
    // Replaces the held total, or appends one after those already held.
    void SetFilterSize(std::string_view filter, Size size, TMeasure measure = TMeasure::FileSize,
                       TUnreadable unreadable = {}, TSharedLinkedFiles linked = {});

    // In the order the filter strings were first recorded.
    std::vector<TFilterSize> FilterSizes;

private:
    int IndexOf(std::string_view filter, TMeasure measure) const;
};
