#pragma once
#include <string>
#include <string_view>

namespace FilterSet {

// Whether two filter names are the same name, letter case ignored.
//
// Names are bytes. ASCII letters always compare without regard to case. When
// both names are valid UTF-8, every letter that has a simple lower-case form
// in Unicode (as the C.UTF-8 locale knows it: Latin, Greek, Cyrillic, ...)
// compares without regard to case as well. Names that are not valid UTF-8
// (text in some 8-bit code page) fall back to ASCII folding byte by byte;
// such a name never equals a valid UTF-8 name unless the bytes match.
bool NamesEqual(std::string_view a, std::string_view b);

// A text that stands for the name in maps and sets: two names are equal by
// NamesEqual exactly when their keys are equal.
std::string NameKey(std::string_view name);

} // namespace FilterSet
