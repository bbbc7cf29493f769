#include "NameText.h"

#include "Utf8.h"

#include <algorithm>

namespace {

// The escape for a byte that both forms write as a letter, or 0.
char LetterEscape(unsigned char b)
{
    switch (b) {
    case '\\': return '\\';
    case '\t': return 't';
    case '\n': return 'n';
    case '\r': return 'r';
    default: return 0;
    }
}

void AppendOctal(std::string &out, unsigned char b)
{
    out += '\\';
    out += static_cast<char>('0' + (b >> 6));
    out += static_cast<char>('0' + ((b >> 3) & 7));
    out += static_cast<char>('0' + (b & 7));
}

} // namespace

std::string TsvPath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        if (const char letter = LetterEscape(static_cast<unsigned char>(c))) {
            out += '\\';
            out += letter;
        } else {
            out += c;
        }
    }
    return out;
}

std::string TerminalText(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        const std::size_t length = Utf8::CharLength(name, i);
        if (const char letter = LetterEscape(b)) {
            out += '\\';
            out += letter;
        } else if (b < 0x20 || b == 0x7F || (b >= 0x80 && length == 1)) {
            AppendOctal(out, b); // C0, DEL, or a byte outside valid UTF-8
        } else if (b == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0) {
            // U+0080 to U+009F, the C1 controls (CSI among them): each byte escaped.
            AppendOctal(out, b);
            AppendOctal(out, static_cast<unsigned char>(name[i + 1]));
        } else if (length > 1 && Utf8::IsInvisibleFormat(Utf8::Decode(name, i, length))) {
            // A bidi control or an invisible character: each byte escaped, so
            // that the name reads on the terminal as it is spelt.
            for (std::size_t k = 0; k < length; ++k)
                AppendOctal(out, static_cast<unsigned char>(name[i + k]));
        } else {
            out.append(name, i, length);
        }
        i += length;
    }
    return out;
}

std::size_t Columns(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
