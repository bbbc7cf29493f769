#pragma once
#include <QUrl>
#include <functional>
#include <type_traits>
#include <utility>

// The one way the program hands an address to the desktop: web pages open in
// the user's browser, file:// folders in the file manager. Returns false when
// the desktop has nothing to open the address with; callers that must drop
// failures catch around the call.
bool OpenUrl(const QUrl &url);

using UrlOpener = std::function<bool(const QUrl &url)>;

// The real opener: QDesktopServices, never a shell command line.
bool OpenUrlWithDesktopServices(const QUrl &url);

// Installs an opener for its own lifetime and puts the previous one back, so
// tests can record addresses instead of starting a browser. An opener that
// returns nothing counts as one that always succeeds.
class ScopedUrlOpener {
public:
    explicit ScopedUrlOpener(UrlOpener opener);
    template <class F>
        requires std::is_void_v<std::invoke_result_t<F &, const QUrl &>>
    explicit ScopedUrlOpener(F opener)
        : ScopedUrlOpener(UrlOpener([opener = std::move(opener)](const QUrl &url) mutable {
              opener(url);
              return true;
          }))
    {
    }
    ~ScopedUrlOpener();
    ScopedUrlOpener(const ScopedUrlOpener &) = delete;
    ScopedUrlOpener &operator=(const ScopedUrlOpener &) = delete;

private:
    UrlOpener FPrevious;
};
