#pragma once
#include "FolderShower.h"

#include <string>

class QDBusConnection;

// The freedesktop file manager interface, which file managers (Nautilus,
// Dolphin, Nemo, Caja, Thunar, PCManFM-Qt...) serve on the session bus.
inline constexpr const char *FileManagerService = "org.freedesktop.FileManager1";
inline constexpr const char *FileManagerPath = "/org/freedesktop/FileManager1";
inline constexpr const char *FileManagerInterface = "org.freedesktop.FileManager1";

// How long to wait for the file manager's answer; one that is started for
// the call answers once it is up.
inline constexpr int FileManagerTimeoutMs = 10000;

// Asks the file manager on `bus` to show the folder (ShowFolders) or the
// item selected in its folder (ShowItems). False when there is no bus, no
// one owns the name and the bus cannot start anyone for it, or the call
// fails or is not answered in time.
bool ShowOverFileManagerBus(const QDBusConnection &bus, TShowKind kind, const std::string &path,
                            int timeoutMs = FileManagerTimeoutMs);
