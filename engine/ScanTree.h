#pragma once
#include "ScanEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A saved scan held in memory: one small fixed-size node per entry, in the
// order the scan lists them (a folder before its contents, so that a
// folder's whole subtree is the run of nodes up to its End), and the names
// in a byte arena. Both are kept in fixed chunks rather than growing
// vectors, so that a large scan is never copied while it loads and holds no
// more than one chunk of room to spare. Built by feeding it as a TScanSink.
class TScanTree : public TScanSink {
public:
    static constexpr std::uint32_t None = UINT32_MAX;

    struct TNode {
        std::uint64_t NameOffset; // arena chunk in the high 32 bits
        Size ASize;
        Size DSize;
        std::uint64_t Inode;
        std::uint32_t Parent;    // None for the root
        std::uint32_t End;       // one past the last node of its subtree
        std::uint32_t NameLength;
        std::uint32_t DeviceIndex; // into the table of distinct devices
        std::uint32_t Links;
        std::uint8_t Flags;
        TScanExcluded Excluded;
    };
    enum : std::uint8_t { IsFolder = 1, IsHardLinked = 2, HasReadError = 4, IsNotRegular = 8 };

    // What the file says of itself.
    int MinorVersion = 0;
    std::string ProgramName, ProgramVersion;
    std::int64_t Timestamp = 0; // 0 when not given
    std::string Host;           // empty when not given

    std::size_t Size() const noexcept { return size_; }
    bool Empty() const noexcept { return size_ == 0; }
    const TNode &Node(std::uint32_t i) const { return nodes_[i >> kChunkBits][i & (kChunk - 1)]; }
    std::string_view Name(std::uint32_t i) const
    {
        const TNode &node = Node(i);
        return std::string_view(names_[node.NameOffset >> 32].get() + (node.NameOffset & 0xFFFFFFFFu),
                                node.NameLength);
    }
    std::uint64_t Device(std::uint32_t i) const { return devices_[Node(i).DeviceIndex]; }
    bool Folder(std::uint32_t i) const { return Node(i).Flags & IsFolder; }
    TScanEntry Entry(std::uint32_t i) const;
    // Bytes held, for the benchmark.
    std::size_t MemoryUsed() const noexcept;
    // The most the tree may hold: an entry that would need more throws
    // TScanMemoryLimit (ScanMemory.h) and leaves the tree as it was.
    // Unlimited unless set.
    void SetMemoryBudget(std::size_t bytes) noexcept { budget_ = bytes; }

    // A folder that the scan lists under a name that an earlier subfolder
    // of the same folder has already. No file system holds two such
    // folders, but scans do: gdu writes each byte of a name that is not
    // UTF-8 as U+FFFD, so folders "a\xFF" and "a\xFE" both arrive as
    // "a\uFFFD", and ncdu shows both. So that a path reaches each of them,
    // the later one is kept under its name with " (2)" added (" (3)" and so
    // on when that is taken too, by the names seen so far); ScanName is the
    // name the scan gives it.
    struct TRenamed {
        std::uint32_t Folder;
        std::string ScanName;
    };
    std::vector<TRenamed> Renamed;

    // The path of an entry: the root's name (without a trailing "/") and
    // the names below it.
    std::string Path(std::uint32_t i) const;

    // The folder at a path: the root's name, or a path below it either
    // absolute (the root's name, "/", the rest) or relative to the root.
    // None when there is no such folder.
    std::uint32_t FindFolder(std::string_view path) const;

    // Building. Folders left open make the tree incomplete.
    void BeginFolder(const TScanEntry &folder) override;
    void File(const TScanEntry &file) override;
    void EndFolder() override;
    bool Complete() const noexcept { return size_ != 0 && open_.empty(); }

private:
    static constexpr unsigned kChunkBits = 16;
    static constexpr std::uint32_t kChunk = 1u << kChunkBits;
    static constexpr std::size_t kNameChunk = 1u << 20;

    TNode &At(std::uint32_t i) { return nodes_[i >> kChunkBits][i & (kChunk - 1)]; }
    std::uint32_t Add(const TScanEntry &entry);
    std::uint64_t AddName(std::string_view name);
    std::uint32_t DeviceIndex(std::uint64_t device);
    void Reserve(std::size_t bytes) const;

    std::vector<std::unique_ptr<TNode[]>> nodes_;
    std::uint32_t size_ = 0;
    std::vector<std::unique_ptr<char[]>> names_;
    std::size_t nameUsed_ = 0, nameRoom_ = 0; // in the last arena chunk
    std::size_t nameBytes_ = 0;               // of every arena chunk
    std::vector<std::uint64_t> devices_;
    std::uint32_t lastDevice_ = 0;
    std::vector<std::uint32_t> open_; // the folders begun and not yet ended
    // For each open folder, the names of its subfolders so far (views into
    // the arena), each with the number to try next for a later folder of
    // that name.
    std::vector<std::unordered_map<std::string_view, std::uint32_t>> subfolders_;
    std::size_t budget_ = SIZE_MAX;
};
