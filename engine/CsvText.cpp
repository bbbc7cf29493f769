/*
 * Turns cells into CSV records, and raw bytes into UTF-8 text that can be turned back. CsvRecord
 * passes each cell through CsvField, where the Number flag set by CsvNumber decides whether a
 * leading formula sign is defused. EscapedUtf8 stands apart: its result is not CSV-quoted until it
 * is put in a cell.
 */
#include "CsvText.h"

#include "Utf8.h"

namespace {

// Where a spreadsheet reads a formula, or a cell that goes on as one.
bool StartsLikeAFormula(std::string_view text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string CsvField(const TCsvCell &cell)
{
    std::string text;
    // The quote mark goes in before the test for quoting, so it ends up inside the field: =1,2
    // becomes "'=1,2".
    if (!cell.Number && StartsLikeAFormula(cell.Text))
        text = "'";
    text += cell.Text;
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace

TCsvCell CsvNumber(std::int64_t value)
{
    return CsvNumber(std::to_string(value));
}

TCsvCell CsvNumber(std::string digits)
{
    TCsvCell cell(std::move(digits));
    cell.Number = true;
    return cell;
}

std::string CsvRecord(const std::vector<TCsvCell> &cells)
{
    std::string record;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i)
            record += ',';
        record += CsvField(cells[i]);
    }
    record += "\r\n";
    return record;
}

std::string EscapedUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8::CharLength(bytes, i);
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A length of 1 at 0x80 or above marks a byte outside valid UTF-8. A longer character
        // starts at 0x80 or above, so it matches none of the cases and is copied whole.
        if (length > 1 || b < 0x80) {
            switch (b) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out.append(bytes.substr(i, length));
            }
        } else {
            out += '\\';
            // Two bits, then three and three: 0xFF gives 3, 7, 7.
            out += static_cast<char>('0' + (b >> 6));
            out += static_cast<char>('0' + ((b >> 3) & 7));
            out += static_cast<char>('0' + (b & 7));
        }
        i += length;
    }
    return out;
}
