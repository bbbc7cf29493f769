/*
 * Passes addresses to one replaceable opener, QDesktopServices by default; a scoped replacement
 * receives folder requests too.
 */
#include "UrlOpener.h"

#include <QDesktopServices>
#include <utility>

namespace {

UrlOpener &CurrentOpener()
{
    static UrlOpener opener = OpenUrlWithDesktopServices;
    return opener;
}

} // namespace

bool OpenUrl(const QUrl &url)
{
    // A copy, so the opener may be replaced during its own call.
    const UrlOpener opener = CurrentOpener();
    return opener && opener(url);
}

bool OpenUrlWithDesktopServices(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

ScopedUrlOpener::ScopedUrlOpener(UrlOpener opener)
    : FPrevious(std::exchange(CurrentOpener(), std::move(opener))),
      FFolders([](TShowKind kind, const std::string &path) {
          const std::string folder = kind == TShowKind::Item ? HoldingFolder(path) : path;
          // FileUri has already encoded the path, so "%" arrives as "%25" and must not be encoded
          // again.
          return OpenUrl(QUrl::fromEncoded(FileUri(folder), QUrl::StrictMode));
      })
{
}

ScopedUrlOpener::~ScopedUrlOpener()
{
    CurrentOpener() = std::move(FPrevious);
}
