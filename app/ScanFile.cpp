/*
 * Recognises saved scans by at most their first 64 bytes, and picks the first such file among a
 * drop's local URLs.
 */
#include "ScanFile.h"

#include "FolderPath.h"

#include <QMimeData>
#include <QUrl>

#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool LooksLikeScanFile(const std::string &path)
{
    if (path.empty())
        return false;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    unsigned char head[64];
    // Stays -1 for anything but a regular file, so both checks below fail.
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n >= 2 && head[0] == 0x1f && head[1] == 0x8b)
        return true;
    // Leading whitespace is skipped: a newline then "[" passes, "{" fails, and so do 64 blanks.
    for (ssize_t i = 0; i < n; ++i) {
        if (head[i] == '[')
            return true;
        if (!std::isspace(head[i]))
            return false;
    }
    return false;
}

std::string DroppedScanFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // The path's bytes: a name that is not UTF-8 survives.
        const std::string path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
        if (LooksLikeScanFile(path))
            return AbsoluteFolderPath(path);
    }
    return {};
}
