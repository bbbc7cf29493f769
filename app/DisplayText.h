#pragma once
#include <QString>
#include <string_view>

// Names and paths are bytes; the window shows them as UTF-8, with any byte
// that is not valid UTF-8 drawn as a replacement character. The bytes
// themselves are kept wherever the text leads back to the disk.
inline QString DisplayText(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
