// The analysis run: counts the working folder under the active filter and
// rebuilds the bar graph from the result.
#include "MainWindow.h"

#include "AnalysisCount.h"
#include "BarGraph.h"
#include "DisplayText.h"
#include "FolderListing.h"
#include "OnExit.h"
#include "RoutineTrail.h"
#include "ShellTreeView.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <ctime>

namespace {


long long CoarseMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Handling events costs about as much as a stat, so a walk lets the window
// have them only every few milliseconds: often enough to repaint and to see
// Cancel at once, rarely enough not to slow the walk.
constexpr long long kDispatchIntervalMs = 8;

} // namespace

void TfrmDirspan::actFindSizesExecute()
{
    Trail::Set("actFindSizesExecute");
    const std::string filter = GetActiveFilterString();
    const std::string filterName = GetActiveFilterName();
    RefreshForFolder(WorkingPath, true, filter, filterName);
}

void TfrmDirspan::RefreshForFolder(const std::string &path, bool useCache, const std::string &filter,
                                   const std::string &filterName)
{
    Trail::Set("RefreshForFolder");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShellTreeView1->setEnabled(false);
    ScrollBox1->setEnabled(false);
    ToolBar1->setEnabled(false);
    TOnExit restore{[this] {
        QApplication::restoreOverrideCursor();
        ShellTreeView1->setEnabled(true);
        ScrollBox1->setEnabled(true);
        ScrollBox1->repaint();
        ToolBar1->setEnabled(true);
        tbtnBack->setDown(false);
    }};

    if (!FolderExists(path))
        return;

    try {
        ShellTreeView1->SetPath(path);
        ShellTreeView1->ScrollSelectedToTop();
        if (ShellTreeView1->HasSelectedNode())
            ShellTreeView1->ExpandSelected();
    } catch (...) {
        // The tree only follows the run; a folder it cannot show is still counted.
    }

    TFolderCount count;
    ListSubfolders(Engine, path, count);
    BarGraph1->Title().clear();
    BarGraph1->Title().append(DisplayText(path));

    {
        ProgressBar1->setMaximum(static_cast<int>(count.Folders.size()));
        ProgressBar1->setValue(0);
        lblCurrentFolder->clear();
        panStatus->show();
        TOnExit hideStatus{[this] { panStatus->hide(); }};

        lastDispatch_ = CoarseMilliseconds();
        long long lastShown = lastDispatch_ - kDispatchIntervalMs;
        CountSizes(Engine, path, useCache, filter, count, [&](std::size_t i) {
            // Painting the progress costs more than a folder answered from
            // the cache; nobody can read a position shown for less than a
            // few milliseconds, so it is shown only that often.
            const long long now = CoarseMilliseconds();
            if (now - lastShown >= kDispatchIntervalMs) {
                ProgressBar1->setValue(static_cast<int>(i + 1));
                lblCurrentFolder->setText(DisplayText(count.Folders[i]));
                lastShown = now;
            }
            QCoreApplication::processEvents();
            lastDispatch_ = CoarseMilliseconds();
            if (OnBeforeSubfolder)
                OnBeforeSubfolder(i);
        });
        for (const std::string &line : CountTitleLines(filterName, count))
            if (line != "Cancelled")
                BarGraph1->Title().append(DisplayText(line));
    }

    BarGraph1->ClearBars();
    BarGraph1->SetCanvasFont(BarGraph1->Font());
    if (count.Cancelled) {
        BarGraph1->Title().append("Cancelled");
    } else {
        for (const TBarText &bar : MakeBarTexts(path, count)) {
            const QString lead = DisplayText(bar.Lead);
            const int xOffset = 100 - BarGraph1->CanvasTextWidth(lead);
            BarGraph1->AddBar(lead + DisplayText(bar.Tail), xOffset, static_cast<double>(bar.Value), bar.StringData,
                              QString(), nullptr);
        }
    }
    BarGraph1->Bars().Sort(
        [](const TBar *a, const TBar *b) { return BarSortCompareDescending(a->Value(), b->Value()); });
}

void TfrmDirspan::DispatchDuringWalk()
{
    const long long now = CoarseMilliseconds();
    if (now - lastDispatch_ < kDispatchIntervalMs)
        return;
    QCoreApplication::processEvents();
    lastDispatch_ = CoarseMilliseconds();
}

void TfrmDirspan::sbtnCancelClick()
{
    Trail::Set("sbtnCancelClick");
    Engine.CancelRequested = true;
}

void TfrmDirspan::tmrParamExecuteTimer()
{
    Trail::Set("tmrParamExecuteTimer");
    tmrParamExecute->stop();
    actFindSizes->trigger();
}
