#pragma once
#include <QUrl>
#include <functional>

// The one way the program hands an address to the desktop: web pages open in
// the user's browser, file:// folders in the file manager. Callers ignore the
// outcome; those that must drop failures catch around the call.
void OpenUrl(const QUrl &url);

using UrlOpener = std::function<void(const QUrl &url)>;

// The real opener: QDesktopServices, never a shell command line.
void OpenUrlWithDesktopServices(const QUrl &url);

// Installs an opener for its own lifetime and puts the previous one back, so
// tests can record addresses instead of starting a browser.
class ScopedUrlOpener {
public:
    explicit ScopedUrlOpener(UrlOpener opener);
    ~ScopedUrlOpener();
    ScopedUrlOpener(const ScopedUrlOpener &) = delete;
    ScopedUrlOpener &operator=(const ScopedUrlOpener &) = delete;

private:
    UrlOpener FPrevious;
};
