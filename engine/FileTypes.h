#pragma once
#include "Size.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The extension of a file name: the bytes after its last dot, as written;
// empty for a name without a dot or ending in one. A name that is all
// extension (".bashrc") has one: "bashrc", as the pattern "*.bashrc" selects it.
std::string_view ExtensionOf(std::string_view name) noexcept;

// An extension as the table compares it: ASCII letters in lower case, every
// other byte as it is (names are bytes and need not be text).
std::string FoldExtension(std::string_view extension);

// The label of the row of names without an extension.
extern const char *const kNoExtension;

// One row of the table of file types.
struct TFileType {
    std::string Extension;              // folded; empty for names without one
    std::vector<std::string> Spellings; // as written in the names, sorted, at most MaxSpellings
    std::int64_t Count = 0;
    Size Bytes = 0;
    bool operator==(const TFileType &) const = default;

    static constexpr std::size_t MaxSpellings = 8;
    // The extension for a person: kNoExtension for none.
    std::string Label() const;
};

// File count and bytes by extension, compared without regard to the case
// of ASCII letters. Not thread-safe.
class TFileTypes {
public:
    // extension as written (ExtensionOf).
    void Add(std::string_view extension, std::int64_t count, Size bytes);
    void Merge(const TFileTypes &other);

    // Most bytes first, then most files, then by extension.
    std::vector<TFileType> Sorted() const;
    std::size_t Count() const noexcept { return types_.size(); }

private:
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, TFileType, THash, std::equal_to<>> types_;
    std::string folded_; // reused, so a known extension costs no allocation
};
