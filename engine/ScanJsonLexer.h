#pragma once
// The JSON of a saved scan read piece by piece: blanks, numbers, strings,
// keys, and values skipped whole; each fault a TScanError at its offset.
#include "ScanJsonInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ScanJson {

// Keys and the other strings kept are short in every scan written.
constexpr std::size_t kMaxText = 4096;
// Strings skipped are not kept at all.
constexpr std::size_t kDiscard = 0;

class TLexer {
public:
    explicit TLexer(TInput &in) : in_(in) {}

protected:
    [[noreturn]] void Fail(const std::string &what) { throw TScanError(what, in_.Offset()); }
    [[noreturn]] void Fail(const std::string &what, std::uint64_t at) { throw TScanError(what, at); }
    [[noreturn]] void Truncated() { Fail("the scan ends before its last folder is closed (truncated?)"); }

    void SkipSpace();

    void Expect(char c, const char *what);

    // A whole number without sign, fraction or exponent, at most max.
    std::uint64_t Unsigned(std::uint64_t max, const char *what);

    bool Boolean(const char *what);

    // A JSON string's bytes: escapes decoded (UTF-16 pairs joined, a lone
    // surrogate kept in the same three-byte form), other bytes as they are.
    // One longer than limit bytes is refused, naming what it is, at the
    // offset where it starts; with kDiscard it is read and thrown away.
    void String(std::string &out, std::size_t limit = kMaxText, const char *what = "a string");

    void SimpleEscape(int e, std::string &out, std::uint64_t at);

    std::uint32_t Hex4(std::uint64_t at);

    // Any JSON value, nested as deep as it is, without recursion.
    void SkipValue();

    // A key and its colon.
    void ObjectKey();

    // The rest of a number: digits, fraction and exponent.
    void SkipFraction();

    TInput &in_;
    std::string key_, scratch_;
};

} // namespace ScanJson
