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

void OpenUrl(const QUrl &url)
{
    const UrlOpener opener = CurrentOpener();
    if (opener)
        opener(url);
}

void OpenUrlWithDesktopServices(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

ScopedUrlOpener::ScopedUrlOpener(UrlOpener opener)
    : FPrevious(std::exchange(CurrentOpener(), std::move(opener)))
{
}

ScopedUrlOpener::~ScopedUrlOpener()
{
    CurrentOpener() = std::move(FPrevious);
}
