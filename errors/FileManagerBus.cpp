#include "FileManagerBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

bool ShowOverFileManagerBus(const QDBusConnection &bus, TShowKind kind, const std::string &path, int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(FileManagerService, FileManagerPath, FileManagerInterface,
                                       kind == TShowKind::Folder ? QStringLiteral("ShowFolders")
                                                                 : QStringLiteral("ShowItems"));
    // The startup id lets the file manager come to the front; there is none
    // to hand on.
    call << QStringList{QString::fromLatin1(FileUri(path))} << QString();
    // Blocking without an event loop: the window must not take further
    // commands while it waits.
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
