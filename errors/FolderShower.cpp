/*
 * Sends every request to show a folder or an item through one replaceable function held for the
 * whole program. The default asks the file manager on the session bus first and, if that fails,
 * starts a folder handler's command. ScopedFolderShower swaps the function and puts the old one
 * back, so nested scopes must end in reverse order.
 */
#include "FolderShower.h"

#include "DetachedStart.h"
#include "FileManagerBus.h"
#include "FolderHandlers.h"

#include <QDBusConnection>
#include <utility>

namespace {

FolderShower &CurrentShower()
{
    static FolderShower shower = ShowWithFileManager;
    return shower;
}

bool Show(TShowKind kind, const std::string &path)
{
    // Called through a copy, so a shower that installs another one does not destroy itself while
    // running.
    const FolderShower shower = CurrentShower();
    return !path.empty() && shower && shower(kind, path);
}

} // namespace

bool ShowFolder(const std::string &folder)
{
    return Show(TShowKind::Folder, folder);
}

bool ShowItem(const std::string &path)
{
    return Show(TShowKind::Item, path);
}

bool ShowWithFileManager(TShowKind kind, const std::string &path)
{
    return ShowThroughDesktop(QDBusConnection::sessionBus(), CurrentXdgPlaces(), StartDetached, kind, path);
}

bool ShowThroughDesktop(const QDBusConnection &bus, const TXdgPlaces &places, const CommandStarter &start,
                        TShowKind kind, const std::string &path)
{
    if (ShowOverFileManagerBus(bus, kind, path))
        return true;
    // A handler shows a folder only: an item's folder, without the item.
    const std::string folder = kind == TShowKind::Item ? HoldingFolder(path) : path;
    return ShowWithFolderHandler(folder, places, start);
}

QByteArray FileUri(const std::string &path)
{
    // Characters a path may hold as they are stay so, as in QUrl::fromLocalFile.
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/!$&'()*+,;=:@");
}

std::string HoldingFolder(const std::string &path)
{
    std::string folder = path;
    // Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b"; a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    // A bare name such as "notes" lies in the current directory.
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

ScopedFolderShower::ScopedFolderShower(FolderShower shower)
    : FPrevious(std::exchange(CurrentShower(), std::move(shower)))
{
}

ScopedFolderShower::~ScopedFolderShower()
{
    CurrentShower() = std::move(FPrevious);
}
