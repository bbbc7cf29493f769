#include "WindowSettings.h"

#include "FilterLocation.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QVariant>
#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Raised when the keys change meaning; a file without it is not ours.
constexpr int kFormat = 1;

QString Text(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string Bytes(const QVariant &value)
{
    return value.toByteArray().toStdString();
}

// Only what this program writes counts as yes; QVariant takes any other
// text for true.
bool Flag(const QVariant &value)
{
    return value.toString() == QLatin1String("true");
}

bool Exists(const std::string &file)
{
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// False when something other than a regular file has the name: QSettings
// would wait forever on a FIFO's open and read a device. Looked at, then
// opened without waiting and looked at again, should the name have changed
// hands meanwhile. A missing or unreadable file counts as one: the callers
// report those themselves.
bool RegularOrAbsent(const std::string &file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return true;
    if (!S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

// X coordinates are 16 bits; anything beyond is no place a window was.
bool Plausible(const QRect &geometry)
{
    constexpr int kLimit = 32767;
    return geometry.isValid() && !geometry.isEmpty() && geometry.left() >= -kLimit && geometry.top() >= -kLimit &&
           geometry.left() <= kLimit && geometry.top() <= kLimit &&
           geometry.width() <= kLimit && geometry.height() <= kLimit && geometry.right() <= kLimit &&
           geometry.bottom() <= kLimit;
}

} // namespace

TWindowSettings::TWindowSettings(std::string file) : file_(std::move(file)) {}

std::string TWindowSettings::DefaultFile()
{
    const FilterSet::TFilterPlaceFacts facts = FilterSet::GatherFilterPlaceFacts();
    std::string config;
    // Relative values are to be ignored, as the base directory rules say.
    if (!facts.XdgConfigHome.empty() && facts.XdgConfigHome.front() == '/')
        config = facts.XdgConfigHome;
    else if (!facts.Home.empty() && facts.Home.front() == '/')
        config = facts.Home + "/.config";
    if (config.empty())
        return {};
    return config + "/dirspan/dirspan.conf";
}

TWindowState TWindowSettings::Load()
{
    problem_.clear();
    damaged_ = false;
    TWindowState state;
    if (file_.empty() || !Exists(file_))
        return state;
    if (!RegularOrAbsent(file_)) {
        problem_ = "is not a regular file: the window starts as new and leaves it alone";
        return state;
    }
    QFile probe(Text(file_));
    if (!probe.open(QIODevice::ReadOnly)) {
        problem_ = "cannot be read: " + probe.errorString().toStdString();
        return state;
    }
    probe.close();

    QSettings settings(Text(file_), QSettings::IniFormat);
    bool formatOk = false;
    const int format = settings.value("Format").toInt(&formatOk);
    if (settings.status() != QSettings::NoError || !formatOk || format != kFormat) {
        problem_ = "is damaged and was ignored";
        damaged_ = true;
        return state;
    }

    settings.beginGroup("Window");
    const QRect geometry = settings.value("Geometry").toRect();
    if (Plausible(geometry))
        state.Geometry = geometry;
    state.Placement = settings.value("Placement").toByteArray();
    state.Maximized = Flag(settings.value("Maximized"));
    bool widthOk = false;
    const int treeWidth = settings.value("TreeWidth").toInt(&widthOk);
    if (widthOk && treeWidth > 0)
        state.TreeWidth = treeWidth;
    settings.endGroup();

    settings.beginGroup("Analysis");
    state.FilterName = Bytes(settings.value("Filter"));
    state.SizeOnDisk = Flag(settings.value("SizeOnDisk"));
    state.OneFileSystem = Flag(settings.value("OneFileSystem"));
    bool stallOk = false;
    const int stall = settings.value("StallTimeout", TWindowState::DefaultStallTimeout).toInt(&stallOk);
    if (stallOk && stall >= 0 && static_cast<unsigned>(stall) <= TWindowState::MaxStallTimeout)
        state.StallTimeout = static_cast<unsigned>(stall);
    state.LastFolder = Bytes(settings.value("LastFolder"));
    settings.endGroup();
    // Only as many as are ever kept, whatever size the file claims.
    const int recent = std::clamp(settings.beginReadArray("RecentFolders"), 0, static_cast<int>(kRecentFolders));
    for (int i = 0; i < recent; ++i) {
        settings.setArrayIndex(i);
        if (const std::string path = Bytes(settings.value("Path")); !path.empty())
            state.RecentFolders.push_back(path);
    }
    settings.endArray();
    return state;
}

bool TWindowSettings::Save(const TWindowState &state)
{
    problem_.clear();
    if (file_.empty()) {
        problem_ = "has no place: the user has no home folder";
        return false;
    }
    // A FIFO or device in the file's place is the user's, not ours to
    // replace.
    if (!RegularOrAbsent(file_)) {
        problem_ = "is not a regular file and was not written over";
        return false;
    }
    if (damaged_) {
        const std::string kept = file_ + ".damaged";
        std::error_code error;
        std::filesystem::rename(file_, kept, error);
        damaged_ = false;
    }

    QSettings settings(Text(file_), QSettings::IniFormat);
    // Only what this program writes; nothing of an older file lingers.
    settings.clear();
    settings.setValue("Format", kFormat);
    settings.beginGroup("Window");
    if (state.Geometry)
        settings.setValue("Geometry", *state.Geometry);
    if (!state.Placement.isEmpty())
        settings.setValue("Placement", state.Placement);
    settings.setValue("Maximized", state.Maximized);
    if (state.TreeWidth)
        settings.setValue("TreeWidth", *state.TreeWidth);
    settings.endGroup();
    settings.beginGroup("Analysis");
    settings.setValue("Filter", QByteArray::fromStdString(state.FilterName));
    settings.setValue("SizeOnDisk", state.SizeOnDisk);
    settings.setValue("OneFileSystem", state.OneFileSystem);
    settings.setValue("StallTimeout", state.StallTimeout);
    settings.setValue("LastFolder", QByteArray::fromStdString(state.LastFolder));
    settings.endGroup();
    // One line per folder, so that the file stays readable.
    settings.beginWriteArray("RecentFolders", static_cast<int>(state.RecentFolders.size()));
    for (int i = 0; i < static_cast<int>(state.RecentFolders.size()); ++i) {
        settings.setArrayIndex(i);
        settings.setValue("Path", QByteArray::fromStdString(state.RecentFolders[i]));
    }
    settings.endArray();
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        problem_ = "could not be written";
        return false;
    }
    return true;
}

bool TWindowSettings::Reset()
{
    problem_.clear();
    if (file_.empty())
        return true;
    std::error_code error;
    std::filesystem::remove(file_, error);
    if (error) {
        problem_ = "could not be removed: " + error.message();
        return false;
    }
    return true;
}

std::vector<std::string> WithRecentFolder(std::vector<std::string> recent, const std::string &path,
                                          std::size_t limit)
{
    std::erase(recent, path);
    recent.insert(recent.begin(), path);
    if (recent.size() > limit)
        recent.resize(limit);
    return recent;
}
