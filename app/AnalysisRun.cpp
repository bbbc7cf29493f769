// The analysis run: counts the working folder under the active filter and
// rebuilds the bar graph from the result.
#include "MainWindow.h"

#include "AnalysisCount.h"
#include "BarGraph.h"
#include "BarHint.h"
#include "DisplayText.h"
#include "FolderListing.h"
#include "HintTiming.h"
#include "OnExit.h"
#include "RoutineTrail.h"
#include "RunFocus.h"
#include "ShellTreeView.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <ctime>
#include <utility>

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
    const TRunFocus keepFocus(*ShellTreeView1, *BarGraph1);
    RefreshForFolder(WorkingPath, true, filter, filterName);
}

void TfrmDirspan::RefreshForFolder(const std::string &path, bool useCache, const std::string &filter,
                                   const std::string &filterName)
{
    Trail::Set("RefreshForFolder");
    const std::optional<std::map<std::string, Size>> lastCount = std::exchange(lastCount_, std::nullopt);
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

    if (!FolderExists(path)) {
        // Bars of a folder that is gone would pass for a current count.
        if (!path.empty())
            ShowVanishedFolder(path);
        return;
    }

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
    shown_ = TShownCount{};
    if (count.Cancelled) {
        BarGraph1->Title().append("Cancelled");
    } else {
        const std::vector<TBarText> bars = MakeBarTexts(path, count);
        std::vector<int> leadWidths;
        leadWidths.reserve(bars.size());
        for (const TBarText &bar : bars)
            leadWidths.push_back(BarGraph1->CanvasTextWidth(DisplayText(bar.Lead)));
        // The arrows stand in one column, 100 pixels in, or further when a
        // size text is wider: a label never starts left of its bar.
        const int arrowColumn = std::max(100, leadWidths.empty() ? 0 : *std::ranges::max_element(leadWidths));
        const std::string looseFiles = "*" + path;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const TBarText &bar = bars[i];
            std::optional<Size> before;
            if (lastCount) {
                const auto found = lastCount->find(bar.StringData);
                if (found != lastCount->end())
                    before = found->second;
            }
            TBar *added = BarGraph1->AddBar(DisplayText(bar.Lead) + DisplayText(bar.Tail),
                                            arrowColumn - leadWidths[i], static_cast<double>(bar.Value),
                                            bar.StringData, BarHint(bar.Value, count.RunningTotal, before),
                                            bar.StringData == looseFiles ? LooseFilesBarMark() : nullptr);
            added->setToolTipDuration(kHintStays);
            shown_.Sizes[bar.StringData] = bar.Value;
        }
        shown_.Path = path;
        shown_.Filter = filter;
    }
    BarGraph1->Bars().Sort(
        [](const TBar *a, const TBar *b) { return BarSortCompareDescending(a->Value(), b->Value()); });
}

void TfrmDirspan::ShowVanishedFolder(const std::string &path)
{
    BarGraph1->Title().clear();
    BarGraph1->Title().append(DisplayText(path));
    BarGraph1->Title().append("This folder no longer exists");
    BarGraph1->ClearBars();
    shown_ = TShownCount{};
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
