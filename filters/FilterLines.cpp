/*
 * Looks up filter lines by their position, counted from 1, and by name. The active position picks
 * a line, its name is cut off before the first "=", and the filter string is then searched for
 * from the top by that name.
 */
#include "FilterLines.h"

#include "CaseFold.h"

namespace FilterSet {
namespace {

bool IsValidPosition(const FilterLines &lines, int activeFilterIndex)
{
    return activeFilterIndex >= 1 && static_cast<std::size_t>(activeFilterIndex) <= lines.size();
}

} // namespace

std::string NameOf(std::string_view line)
{
    const std::size_t equals = line.find('=');
    return equals == std::string_view::npos ? std::string() : std::string(line.substr(0, equals));
}

std::string ValueForName(const FilterLines &lines, std::string_view name)
{
    for (const std::string &line : lines) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && NamesEqual(std::string_view(line).substr(0, equals), name))
            return line.substr(equals + 1);
    }
    return {};
}

std::string GetActiveFilterString(const FilterLines &lines, int activeFilterIndex)
{
    if (!IsValidPosition(lines, activeFilterIndex))
        return "*";
    // With the lines "C=*.c" and "c=*.h", index 2 reads the name "c" but answers "*.c", since the
    // first match wins.
    return ValueForName(lines, NameOf(lines[static_cast<std::size_t>(activeFilterIndex - 1)]));
}

std::string GetActiveFilterName(const FilterLines &lines, int activeFilterIndex)
{
    if (!IsValidPosition(lines, activeFilterIndex))
        return "All files";
    return NameOf(lines[static_cast<std::size_t>(activeFilterIndex - 1)]);
}

} // namespace FilterSet
