#pragma once
#include <functional>
#include <string>
#include <vector>

// The applications the desktop has for opening folders (the MIME type
// inode/directory), read as the freedesktop "Association between MIME types
// and applications" and "Desktop Entry" specifications say: the defaults and
// associations of the mimeapps.list files, then every desktop entry that
// declares the type. Read here rather than asked of xdg-open, which would
// start Dirspan itself wherever Dirspan is the first handler of folders.

// Where the lists and desktop entries are, from the XDG variables or their
// defaults; tests fill it in by hand.
struct TXdgPlaces {
    std::string ConfigHome;               // $XDG_CONFIG_HOME, or ~/.config
    std::vector<std::string> ConfigDirs;  // $XDG_CONFIG_DIRS, or /etc/xdg
    std::string DataHome;                 // $XDG_DATA_HOME, or ~/.local/share
    std::vector<std::string> DataDirs;    // $XDG_DATA_DIRS, or /usr/local/share and /usr/share
    std::vector<std::string> Desktops;    // $XDG_CURRENT_DESKTOP, in lower case
};

TXdgPlaces CurrentXdgPlaces();

// A desktop entry that opens folders.
struct TFolderHandler {
    std::string Id;    // its desktop file ID, such as "org.gnome.Nautilus.desktop"
    std::string File;  // where it was found
    std::string Exec;  // its command line, as the entry has it (unescaped)
    std::string Name;
    std::string Icon;
};

// The handlers of folders, the preferred first: the defaults, then the
// added associations, then the other entries that declare inode/directory,
// less the associations removed. Left out: Dirspan's own entry and any other
// that starts Dirspan, hidden entries, those that need a terminal, those
// whose program is not installed, and those that take no file or URL.
std::vector<TFolderHandler> FolderHandlers(const TXdgPlaces &places);

// The command an Exec line gives for one file: split into arguments by the
// entry's quoting rules, %f taking the path, %u the file:// URI (%F and %U
// alike, with the one file), %c the entry's name, %k its file, %i the icon
// option, %% a "%", the deprecated codes nothing. The program stays as the
// line has it. Empty when the line cannot be read (an open quote).
std::vector<std::string> ExecCommand(const std::string &exec, const std::string &path, const std::string &name = {},
                                     const std::string &icon = {}, const std::string &entryFile = {});

// Starts a command without a shell (StartDetached, or a test's recorder).
// False when it could not be started.
using CommandStarter = std::function<bool(const std::vector<std::string> &command)>;

// Opens `folder` with the first handler that starts. False when there is
// none, or none started.
bool ShowWithFolderHandler(const std::string &folder, const TXdgPlaces &places, const CommandStarter &start);
