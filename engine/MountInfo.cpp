/*
 * Turns the text of the kernel's mount table into TMountInfo records. ReadMountInfo loads the file
 * whole and hands it to ParseMountInfo, which splits each line at blanks first and unescapes names
 * only afterwards, so that an escaped blank cannot split a field. A line that fails a check is
 * dropped alone; the lines after it are still read.
 */
#include "MountInfo.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The whole text must be one decimal number that fits: "12" passes, while "", "12a" and a value
// too large for unsigned fail.
bool ParseNumber(std::string_view text, unsigned &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "major:minor".
bool ParseDevice(std::string_view text, unsigned &major, unsigned &minor)
{
    const std::size_t colon = text.find(':');
    return colon != std::string_view::npos && ParseNumber(text.substr(0, colon), major) &&
           ParseNumber(text.substr(colon + 1), minor);
}

} // namespace

std::string UnescapeMountField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            // The digits carry 6, 3 and 0 bits of shift: "\040" gives 4 << 3 = 32, a blank.
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                     (field[i + 3] - '0'));
            // Together with the loop's own step this passes the four bytes of the escape.
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

std::vector<TMountInfo> ParseMountInfo(std::string_view text)
{
    std::vector<TMountInfo> table;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string mountId, parentId, device, root, mountPoint, options, field;
        if (!(fields >> mountId >> parentId >> device >> root >> mountPoint >> options))
            continue;
        // The number of optional fields varies, so the type and source can be located only by the
        // "-" before them.
        bool separated = false;
        while (fields >> field)
            if (field == "-") {
                separated = true;
                break;
            }
        std::string fsType, source;
        if (!separated || !(fields >> fsType >> source))
            continue;
        TMountInfo mount;
        if (!ParseNumber(mountId, mount.mountId) || !ParseNumber(parentId, mount.parentId) ||
            !ParseDevice(device, mount.major, mount.minor))
            continue;
        mount.root = UnescapeMountField(root);
        mount.mountPoint = UnescapeMountField(mountPoint);
        mount.options = options;
        mount.fsType = UnescapeMountField(fsType);
        mount.source = UnescapeMountField(source);
        table.push_back(std::move(mount));
    }
    return table;
}

std::optional<std::vector<TMountInfo>> ReadMountInfo(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Read up to end of file, since files under /proc report a size of 0.
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return ParseMountInfo(text);
}
