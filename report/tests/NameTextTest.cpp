// How the report writes a name for a terminal: every character that shows
// nothing, or shows as blank space, yet changes how a name reads is escaped
// byte by byte; the visible characters next to them are not.
#include "NameText.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string Utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string Octal(const std::string &bytes)
{
    std::string out;
    for (const char b : bytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(b));
        out += escape;
    }
    return out;
}

TEST(TerminalText, InvisibleCharactersAreEscapedTheirVisibleNeighboursAreNot)
{
    const struct {
        char32_t c;
        bool escaped;
    } cases[] = {
        {0x00AC, false}, {0x00AD, true},  {0x00AE, false},  // soft hyphen
        {0x034E, false}, {0x034F, true},  {0x0350, false},  // combining grapheme joiner
        {0x061B, false}, {0x061C, true},  {0x061D, false},  // Arabic letter mark
        {0x115E, false}, {0x115F, true},  {0x1160, true},   {0x1161, false}, // Hangul fillers
        {0x180E, true},  {0x1810, false},                   // Mongolian vowel separator
        {0x200A, false}, {0x200B, true},  {0x200F, true},   {0x2010, false},
        {0x2027, false}, {0x2028, true},  {0x2029, true},   {0x202A, true},  {0x202E, true}, {0x202F, false},
        {0x205F, false}, {0x2060, true},  {0x2062, true},   {0x2064, true},  // word joiner, invisible operators
        {0x2066, true},  {0x2069, true},  {0x2070, false},
        {0x3163, false}, {0x3164, true},  {0x3165, false},  // Hangul filler
        {0xFEFF, true},  {0xFFF9, true},  {0xFFFB, true},   {0xFFFC, false}, // annotation marks
        {0x1D172, false}, {0x1D173, true}, {0x1D17A, true}, {0x1D17B, false}, // musical format controls
        {0xE0000, true}, {0xE0001, true}, {0xE0041, true},  {0xE007F, true}, // tags
        {0x00E9, false}, {0x20AC, false}, {0x1F600, false},
    };
    for (const auto &c : cases) {
        const std::string character = Utf8Of(c.c);
        EXPECT_EQ(TerminalText("a" + character + "b"), "a" + (c.escaped ? Octal(character) : character) + "b")
            << std::hex << "U+" << static_cast<std::uint32_t>(c.c);
    }
}

} // namespace
