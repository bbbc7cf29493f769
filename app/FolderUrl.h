#pragma once
#include <QUrl>
#include <string>

class QMimeData;

// A file URL made from the path's bytes, so that a folder whose name is not
// valid UTF-8 still opens.
QUrl FolderUrl(const std::string &path);

// The path as the clipboard takes it: as text, and as a text/uri-list of
// one file:// URL. The text is the path itself when it is valid UTF-8;
// otherwise a shell's $'...' form with the odd bytes as \xHH, which a paste
// into a terminal turns back into the very bytes. The URL's percent-encoded
// bytes always do.
QMimeData *PathMimeData(const std::string &path);

// The text that PathMimeData puts on the clipboard.
QString PathClipboardText(const std::string &path);
