// The window's own looks at folders: whether a folder is there, asked for
// no longer than the stall limit (Engine.StallTimeout, the walk's own), so
// that a folder on a file system that never answers (a hung FUSE or network
// mount) costs the user that folder and never a window that waits for ever.
#include "MainWindow.h"

#include "AnswerWithin.h"
#include "FolderCheck.h"
#include "FolderPath.h"
#include "RoutineTrail.h"
#include "ScanFile.h"
#include "ShellTreeView.h"

#include <QByteArray>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

TFolderCheck TfrmDirspan::LookAtFolder(const std::string &path) const
{
    // A look that answers at once costs a thread start, about a tenth of a
    // millisecond: nothing beside the count a click leads to.
    return CheckFolder(path, Engine.StallTimeout);
}

// A folder named on the command line is analysed once the window shows;
// looked at after the settings are read, with the stall limit they keep.
void TfrmDirspan::OpenFirstFolder(const std::vector<std::string> &arguments)
{
    Trail::Set("OpenFirstFolder");
    const std::string first = arguments.empty() ? std::string() : arguments.front();
    if (first.empty())
        return;
    switch (LookAtFolder(first)) {
    case TFolderCheck::Folder:
        WorkingPath = AbsoluteFolderPath(first);
        ShellTreeView1->ExpandSelected();
        tmrParamExecute->start();
        return;
    case TFolderCheck::NotResponding:
        // Not counted: the walk would only say the same after waiting as
        // long again. Refresh looks again; the user may go elsewhere.
        tmrParamExecute->stop();
        WorkingPath = AbsoluteFolderPath(first);
        ShowNotResponding(WorkingPath);
        return;
    case TFolderCheck::Missing:
        break;
    }
    tmrParamExecute->stop();
    if (LooksLikeScanFile(first)) {
        // Opened once the window shows, which then tells how far it got.
        QTimer::singleShot(0, this, Guarded([this, first] { OpenScan(AbsoluteFolderPath(first)); }));
        return;
    }
    // A mistyped folder would otherwise just leave the window empty.
    ShowArgumentMessage(first);
}

// Each dropped path is looked at once, as the drag enters; a path that does
// not answer is passed over, as one that is not there.
const TfrmDirspan::TDragLook &TfrmDirspan::LookAtDrag(const QMimeData *data, bool again)
{
    std::vector<std::string> paths;
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile()) {
                // The path's bytes: a name that is not UTF-8 survives.
                std::string path =
                    QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
                if (!path.empty())
                    paths.push_back(std::move(path));
            }
    if (!again && dragLook_ && dragLook_->Paths == paths)
        return *dragLook_;
    TDragLook look;
    look.Paths = paths;
    std::vector<std::string> others;
    for (const std::string &path : paths) {
        const TFolderCheck check = LookAtFolder(path);
        if (check == TFolderCheck::Folder) {
            look.Folder = AbsoluteFolderPath(path);
            break;
        }
        if (check == TFolderCheck::Missing)
            others.push_back(path);
    }
    // A folder wins over a scan file dropped with it.
    if (look.Folder.empty())
        for (const std::string &path : others) {
            const std::optional<bool> scan =
                AnswerWithin<bool>(Engine.StallTimeout, [path] { return LooksLikeScanFile(path); });
            if (scan.value_or(false)) {
                look.ScanFile = AbsoluteFolderPath(path);
                break;
            }
        }
    dragLook_ = std::move(look);
    return *dragLook_;
}
