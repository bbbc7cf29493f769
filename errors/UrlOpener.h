#pragma once
#include "FolderShower.h"

#include <QUrl>
#include <functional>
#include <type_traits>
#include <utility>

// The one way the program hands an address to the desktop: web pages open in
// the user's browser, file:// folders in the file manager. Returns false when
// the desktop has nothing to open the address with; callers that must drop
// failures catch around the call. Folders to be shown in the file manager
// go through ShowFolder (FolderShower.h) instead.
bool OpenUrl(const QUrl &url);

using UrlOpener = std::function<bool(const QUrl &url)>;

// The real opener: QDesktopServices, never a shell command line.
bool OpenUrlWithDesktopServices(const QUrl &url);

// Installs an opener for its own lifetime and puts the previous one back, so
// tests can record addresses instead of starting a browser. An opener that
// returns nothing counts as one that always succeeds. It stands in for the
// whole desktop: for as long, a folder to be shown reaches the opener as its
// file:// URL (a file to be shown in its folder, as its folder's), unless a
// ScopedFolderShower installed later takes it.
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
    ScopedFolderShower FFolders;
};
