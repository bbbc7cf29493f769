#pragma once
#include <QByteArray>
#include <QRect>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the window keeps from one session to the next.
struct TWindowState {
    // The window's place and size when not maximised, without its frame.
    std::optional<QRect> Geometry;
    // The window's place as QWidget::saveGeometry gives it: frame and client
    // area both, and the screen, so that a restart puts the window back where
    // it was rather than a title bar's height lower. Geometry serves only the
    // files written before it was kept.
    QByteArray Placement;
    bool Maximized = false;
    std::optional<int> TreeWidth; // the folder tree's side of the splitter
    std::string FilterName;       // the active filter; empty for all files
    bool SizeOnDisk = false;
    bool OneFileSystem = false;   // Stay on One File System
    // Seconds a folder may give no answer (a hung network or FUSE mount)
    // before a run leaves it out as not responding; 0 waits for ever.
    unsigned StallTimeout = DefaultStallTimeout;
    static constexpr unsigned DefaultStallTimeout = 10;
    static constexpr unsigned MaxStallTimeout = 86400;
    std::string LastFolder;       // the working folder at close, as bytes
    std::vector<std::string> RecentFolders; // newest first
};

// The window's settings file: an INI file written through QSettings, in
// $XDG_CONFIG_HOME/dirspan/ (by default ~/.config/dirspan/), beside the
// filter file's place in the user's configuration but never in the filter
// file itself. QSettings writes it to a new file that then takes the old
// one's name, so a crash never leaves half a file behind.
class TWindowSettings {
public:
    explicit TWindowSettings(std::string file);

    // $XDG_CONFIG_HOME/dirspan/dirspan.conf, or ~/.config/dirspan/...;
    // empty when the user has no home.
    static std::string DefaultFile();

    // The state kept in the file. A missing file gives the usual start; so
    // does one that cannot be read or is damaged, and then Problem() says
    // what is wrong.
    TWindowState Load();
    const std::string &Problem() const { return problem_; }

    // Writes the whole state in place of what the file held; a damaged file
    // is first kept beside it as "<name>.damaged". Returns false, with
    // Problem() set, when the file cannot be written.
    bool Save(const TWindowState &state);

    // Forgets every setting: the file is removed. False when it exists and
    // stays.
    bool Reset();

    const std::string &File() const { return file_; }

private:
    std::string file_;
    std::string problem_;
    bool damaged_ = false;
};

// How many recent folders are kept, as the documentation says.
constexpr std::size_t kRecentFolders = 10;

// The list of recent folders with path put first: an earlier place of the
// same path is dropped, and the list is cut to at most limit entries.
std::vector<std::string> WithRecentFolder(std::vector<std::string> recent, const std::string &path,
                                          std::size_t limit = kRecentFolders);
