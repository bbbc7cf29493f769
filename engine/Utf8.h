#pragma once
#include <cstddef>
#include <string_view>

namespace Utf8 {

// Length in bytes of the character that starts at s[i]: a well-formed UTF-8
// sequence is one character; any byte that does not start one counts alone,
// so names that are not valid UTF-8 still match byte by byte.
inline std::size_t CharLength(std::string_view s, std::size_t i) noexcept
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;      // no overlong forms
        else if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        else if (b0 == 0xF4) hi = 0x8F; // nothing above U+10FFFF
    } else {
        return 1;
    }
    if (i + len > s.size())
        return 1;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b1 < lo || b1 > hi)
        return 1;
    for (std::size_t k = 2; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < 0x80 || b > 0xBF)
            return 1;
    }
    return len;
}

// The code point of the well-formed sequence of `length` bytes at s[i]
// (as CharLength gives it).
inline char32_t Decode(std::string_view s, std::size_t i, std::size_t length) noexcept
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (length == 1)
        return b0;
    char32_t c = b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

// Characters that show nothing themselves, or show as blank space, but
// change how the text around them reads or make two names look alike: the
// bidi embeddings, overrides and isolates (U+202A to U+202E, U+2066 to
// U+2069), the left-to-right, right-to-left and Arabic letter marks (U+200E,
// U+200F, U+061C), the zero-width space, non-joiner and joiner (U+200B to
// U+200D), the word joiner and the invisible operators (U+2060 to U+2064),
// the line and paragraph separators (U+2028, U+2029), the zero-width
// no-break space (U+FEFF), the soft hyphen (U+00AD), the combining grapheme
// joiner (U+034F), the Mongolian vowel separator (U+180E), the Hangul
// fillers (U+115F, U+1160, U+3164), the interlinear annotation marks
// (U+FFF9 to U+FFFB), the musical beam and slur controls (U+1D173 to
// U+1D17A) and the tag characters (U+E0000 to U+E007F). A name holding one
// can pass for another name: "bidi\u202Egpj.exe" reads as "bidiexe.jpg".
inline bool IsInvisibleFormat(char32_t c) noexcept
{
    if (c < 0x00AD)
        return false;
    return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x180E ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0x3164 || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE007F);
}

} // namespace Utf8
