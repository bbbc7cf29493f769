/*
 * Turns a folder's path into a URL and into clipboard data without losing bytes that are not valid
 * UTF-8. The clipboard gets both forms from the same path.
 */
#include "FolderUrl.h"

#include "FolderShower.h"
#include "Utf8.h"

#include <QByteArray>
#include <QMimeData>

QUrl FolderUrl(const std::string &path)
{
    // Encoded as the file manager is given paths, so both agree.
    return QUrl::fromEncoded(FileUri(path), QUrl::StrictMode);
}

QString PathClipboardText(const std::string &path)
{
    bool valid = true;
    for (std::size_t i = 0; i < path.size() && valid;) {
        const std::size_t length = Utf8::CharLength(path, i);
        // A length of 1 at a byte of 0x80 or more marks a byte that is part of no valid character.
        valid = length > 1 || static_cast<unsigned char>(path[i]) < 0x80;
        i += length;
    }
    if (valid)
        return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    static const char hex[] = "0123456789abcdef";
    std::string quoted = "$'";
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t length = Utf8::CharLength(path, i);
        const auto b = static_cast<unsigned char>(path[i]);
        if (length == 1 && b >= 0x80) {
            quoted += "\\x";
            // The high half, then the low half: byte 0xE9 becomes \xe9. With two digits written, a
            // hex digit that follows in the name is not taken into the escape.
            quoted += hex[b >> 4];
            quoted += hex[b & 15];
        } else if (b == '\'' || b == '\\') {
            quoted += '\\';
            quoted += path[i];
        } else if (b < 0x20 || b == 0x7F) {
            quoted += "\\x";
            quoted += hex[b >> 4];
            quoted += hex[b & 15];
        } else {
            quoted.append(path, i, length);
        }
        i += length;
    }
    quoted += '\'';
    return QString::fromUtf8(quoted.data(), static_cast<qsizetype>(quoted.size()));
}

// The object has no parent; whoever receives it must take ownership.
QMimeData *PathMimeData(const std::string &path)
{
    auto *data = new QMimeData;
    data->setUrls({FolderUrl(path)});
    data->setText(PathClipboardText(path));
    return data;
}
