#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Wildcard filters: a filter string is a ";"-separated list of patterns in
// which "*" stands for any run of characters and "?" for one character;
// every other character stands only for itself, letter case included.

// Appends the pieces of s, cut at each occurrence of sep, to list (which is
// not cleared first). One piece more than there are separators, empty
// pieces included; an empty s or sep appends s whole.
void split(std::string_view s, std::string_view sep, std::vector<std::string> &list);

// Whether name matches at least one trimmed piece of filter. Allocates
// nothing: the scanner calls it for every file of a walk.
bool FileMatchesFilter(std::string_view name, std::string_view filter) noexcept;

// Whether name matches one pattern.
bool MatchStrings(std::string_view name, std::string_view pattern) noexcept;

// Whether the rest of name from byte t matches the rest of pattern from byte
// p. At the end of the name a remaining pattern of exactly one "*" matches
// but "**" does not: filters have always behaved so, and users' filter files
// rely on what they select.
bool MatchFrom(std::string_view name, std::size_t t, std::string_view pattern, std::size_t p) noexcept;

// The piece with characters 0 to 32 (blanks and control characters)
// removed from both ends.
std::string_view TrimPiece(std::string_view piece) noexcept;
