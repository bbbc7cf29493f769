// What the window keeps from one session to the next: its size and place,
// the splitter, the filter, Size on Disk, the last working folder and the
// recent folders (WindowSettings.h).
#include "MainWindow.h"

#include "FolderCheck.h"
#include "FolderPath.h"
#include "RoutineTrail.h"
#include "ShellTreeModel.h"
#include "ShellTreeView.h"
#include "WindowSettings.h"

#include <QAction>
#include <QSplitter>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

void Warn(const std::string &file, const std::string &problem)
{
    std::fprintf(stderr, "dirspan: the settings file %s %s.\n", file.c_str(), problem.c_str());
}

} // namespace

void TfrmDirspan::RestoreRemembered(const std::vector<std::string> &arguments)
{
    // Every folder analysed joins the recent ones, whichever command asked.
    connect(actFindSizes, &QAction::triggered, this, Guarded([this] { RememberAnalysedFolder(); }));
    if (settingsFile_.empty())
        return;
    try {
        RestoreSettings(arguments);
    } catch (...) {
        // As with the rest of start-up: the window opens all the same.
        QTimer::singleShot(0, this, [this, error = std::current_exception()] {
            TDirspanApplication::HandleException(this, error);
        });
    }
}

void TfrmDirspan::RestoreSettings(const std::vector<std::string> &arguments)
{
    Trail::Set("RestoreSettings");
    TWindowSettings settings(settingsFile_);
    const TWindowState state = settings.Load();
    if (!settings.Problem().empty())
        Warn(settingsFile_, settings.Problem());

    // restoreGeometry puts the frame back where it was and keeps the window
    // on a screen that shrank or went since. A file of before keeps the area
    // inside the frame, which setGeometry places as it was.
    if (state.Placement.isEmpty() || !restoreGeometry(state.Placement)) {
        if (state.Geometry) {
            setGeometry(QRect(state.Geometry->topLeft(), state.Geometry->size().expandedTo(minimumSize())));
            // The screen may have shrunk or gone since.
            PlaceOnScreen();
        }
    }
    if (state.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (state.TreeWidth)
        Splitter1->setSizes({*state.TreeWidth, std::max(1, width() - *state.TreeWidth - Splitter1->handleWidth())});

    // The filter by name: the list may have changed since.
    if (!state.FilterName.empty())
        for (int position = 1; position <= static_cast<int>(Filters.size()); ++position)
            if (FilterSet::GetActiveFilterName(Filters, position) == state.FilterName) {
                ActiveFilterIndex = position;
                break;
            }
    Measure = state.SizeOnDisk ? TMeasure::DiskUsage : TMeasure::FileSize;
    Engine.OneFileSystem = state.OneFileSystem;
    Engine.StallTimeout = std::chrono::seconds(state.StallTimeout);
    RefreshFilterList();

    RecentFolders = state.RecentFolders;
    ShellTreeView1->ShellModel()->SetRecentFolders(RecentFolders);

    // A folder on the command line wins over the one of last time.
    if (arguments.empty() && WorkingPath.empty() && !state.LastFolder.empty()) {
        switch (LookAtFolder(state.LastFolder)) {
        case TFolderCheck::Folder:
            WorkingPath = AbsoluteFolderPath(state.LastFolder);
            tmrParamExecute->start();
            break;
        case TFolderCheck::NotResponding:
            // Shown marked, not counted: the user sees why the usual
            // folder is missing, and Refresh looks again.
            WorkingPath = AbsoluteFolderPath(state.LastFolder);
            ShowNotResponding(WorkingPath);
            break;
        case TFolderCheck::Missing:
            break;
        }
    }
    // A first start, or last time's folder gone: the home folder is where a
    // look starts, and nothing is counted until asked.
    if (arguments.empty() && WorkingPath.empty())
        ShellTreeView1->SelectHome();
}

void TfrmDirspan::SaveRemembered()
{
    if (settingsFile_.empty())
        return;
    Trail::Set("SaveRemembered");
    TWindowState state;
    state.Geometry = normalGeometry();
    state.Placement = saveGeometry();
    state.Maximized = isMaximized();
    const QList<int> sizes = Splitter1->sizes();
    if (!sizes.isEmpty() && sizes.front() > 0)
        state.TreeWidth = sizes.front();
    if (ActiveFilterIndex > 0)
        state.FilterName = GetActiveFilterName();
    state.SizeOnDisk = Measure == TMeasure::DiskUsage;
    state.OneFileSystem = Engine.OneFileSystem;
    state.StallTimeout = static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::seconds>(Engine.StallTimeout).count());
    state.LastFolder = Scan ? Scan->Disk.WorkingPath : WorkingPath;
    state.RecentFolders = RecentFolders;
    TWindowSettings settings(settingsFile_);
    // Loaded first, so that a damaged file is kept aside, not written over.
    settings.Load();
    // Settings that cannot be written must not keep the window from closing.
    if (!settings.Save(state))
        Warn(settingsFile_, settings.Problem());
}

void TfrmDirspan::RememberAnalysedFolder()
{
    // The run's own look tells: a second one could wait as long again.
    if (Scan || WorkingPath.empty() || !runFoundFolder_)
        return;
    RecentFolders = WithRecentFolder(RecentFolders, WorkingPath);
    ShellTreeView1->ShellModel()->SetRecentFolders(RecentFolders);
}
