#pragma once
#include <string>
#include <string_view>
#include <vector>

// The list of named filters: one line per filter, "name=filter string", in
// menu order. Lines are bytes; names compare without regard to case (see
// CaseFold.h). The functions here do not depend on Qt.
namespace FilterSet {

using FilterLines = std::vector<std::string>;

// The text before the first "=" of a line; empty when the line has no "=".
std::string NameOf(std::string_view line);

// The text after the first "=" of the first line, from the top, that has an
// "=" and whose name equals `name` without regard to case; empty when no
// line does. The filter string may itself contain "=".
std::string ValueForName(const FilterLines &lines, std::string_view name);

// The filter string of the active filter. `activeFilterIndex` counts from 1
// for the first line; 0 means all files, whose filter string is "*". An
// index outside the list (the list may have been shortened in the editor
// while the index stayed) answers as for 0.
//
// As with any lookup by name, the filter string is that of the first line
// with the active line's name, which for unique names is the line's own.
std::string GetActiveFilterString(const FilterLines &lines, int activeFilterIndex);

// The display name of the active filter: "All files" for 0 and for an index
// outside the list, otherwise the name of the active line.
std::string GetActiveFilterName(const FilterLines &lines, int activeFilterIndex);

} // namespace FilterSet
