// The window's side of what the folder actions, the pages and the saved
// scans ask of it (WindowPort.h).
#include "MainWindow.h"

#include "Bar.h"
#include "FolderActions.h"
#include "FolderCheck.h"

#include "OnExit.h"
#include "ShellTreeView.h"
#include "WindowScanCommands.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Events are handled at most this often while a scan loads or is written.
constexpr qint64 kDispatchMs = 5;
// The panel shows only for work that takes a moment.
constexpr qint64 kPanelDelayMs = 30;
// How often the counts in the panel change.
constexpr qint64 kCountsIntervalMs = 250;

} // namespace

void TfrmDirspan::PlaceNote(QWidget *note)
{
    // Between the graph and the status panel.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        column->insertWidget(column->indexOf(panStatus), note);
}

bool TfrmDirspan::IsLooseFilesBar(const TBar &bar) const
{
    // Told by the mark the bar carries, not by its caption.
    return bar.Obj() == LooseFilesBarMark();
}

void TfrmDirspan::ChooseFilter(int position)
{
    FilterClick(position);
}

void TfrmDirspan::OpenFolder(const std::string &path, TFolderCheck look)
{
    // Before WorkingPath changes, so that the folder being left is the one kept in the history.
    actAddWorkingPathToHistory->trigger();
    WorkingPath = path;
    // Said at once: the run would look, and wait, again.
    if (look == TFolderCheck::NotResponding)
        ShowNotResponding(path);
    else
        actFindSizes->trigger();
}

const TActPlaces &TfrmDirspan::ActPlaces() const
{
    return Actions->Places;
}

TScanSession::TDiskState TfrmDirspan::SwapPlace(TScanSession::TDiskState place)
{
    // Copied before the members are overwritten, so that the caller can hand it back later to
    // return to this place.
    TScanSession::TDiskState left{WorkingPath, History, Forward};
    shown_ = TShownCount{};
    WorkingPath = std::move(place.WorkingPath);
    History = std::move(place.History);
    Forward = std::move(place.Forward);
    // Only after History is replaced, as the button has to match the new place.
    UpdateBackButton();
    return left;
}

bool TfrmDirspan::WhileBusy(TRunState state, const QString &what,
                            const std::function<void(const TBusyTick &tick)> &work)
{
    // Returns before the guard below exists, so that a refused start does not end the work already
    // under way.
    if (!run_.Begin(state))
        return false;
    // A Cancel left from earlier work would otherwise stop this one at its first tick.
    Engine.CancelRequested = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Undoes the panel, the cursor and the run state on each way out, an exception from work
    // included.
    TOnExit restore{[this] {
        panStatus->hide();
        QApplication::restoreOverrideCursor();
        run_.End();
    }};
    // An empty range makes the bar show activity without a percentage, as the amount of work is
    // not known here.
    ProgressBar1->setRange(0, 0);
    lblCurrentFolder->setText(what);
    lblRunCounts->clear();
    QElapsedTimer started;
    started.start();
    // Set back by one interval each, so that the first tick acts at once: at 0 ms, 0 - (-5) is not
    // below 5, and 0 - (-250) reaches 250.
    qint64 dispatchedAt = -kDispatchMs, countsAt = -kCountsIntervalMs;
    const TBusyTick tick = [&](const QString &counts, const QString &where) {
        // Work may call this very often; between two dispatches it costs a look at the clock and
        // the flag.
        if (started.elapsed() - dispatchedAt < kDispatchMs)
            return !Engine.CancelRequested;
        if (started.elapsed() - countsAt >= kCountsIntervalMs) {
            countsAt = started.elapsed();
            lblRunCounts->setText(counts);
            if (!where.isEmpty())
                lblCurrentFolder->setText(where);
        }
        if (panStatus->isHidden() && started.elapsed() >= kPanelDelayMs)
            panStatus->show();
        // Cancel is handled in here, so the flag is read again afterwards.
        QCoreApplication::processEvents();
        // Taken after the events: if their handlers took 20 ms, the work still gets its 5 ms
        // before the next dispatch.
        dispatchedAt = started.elapsed();
        return !Engine.CancelRequested;
    };
    // The tick refers to locals of this method, so work must not keep it beyond this call.
    work(tick);
    // Also false when Cancel came during the last tick, even if work ran to its end.
    return !Engine.CancelRequested;
}

bool TfrmDirspan::ShowCountProgress(int percent, const QString &where, const QString &counts, bool showPanel)
{
    // With a negative percent the bar and both labels keep what they showed; the panel and the
    // events are still seen to.
    if (percent >= 0) {
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(percent);
        lblCurrentFolder->setText(where);
        lblRunCounts->setText(counts);
    }
    if (showPanel && panStatus->isHidden())
        panStatus->show();
    QCoreApplication::processEvents();
    return !Engine.CancelRequested;
}

// The saved scans' commands, handed on.

void TfrmDirspan::BuildScanTree(QWidget *pane)
{
    ScanCommands = new TWindowScanCommands(*this, pane, ShellTreeView1, ChooseScanFile);
    ScanTreeView1 = ScanCommands->ScanTreeView1;
}

void TfrmDirspan::BuildScanControls()
{
    // Needs the object BuildScanTree made; the window's own pointers below are filled from it once
    // the controls are built.
    ScanCommands->BuildControls({Panel1, ToolBar1, tbtnExplore, tbtnRefresh});
    ToolBar2 = ScanCommands->ToolBar2;
    FitToolBar(); // the row now holds the scans' tool bar too
    tbtnScan = ScanCommands->tbtnScan;
    pmnuScan = ScanCommands->pmnuScan;
    actOpenScan = ScanCommands->actOpenScan;
    actSaveScan = ScanCommands->actSaveScan;
    actCloseScan = ScanCommands->actCloseScan;
    ChooseScanFile = TWindowScanCommands::DefaultChooser(this);
}

void TfrmDirspan::OpenScan(const std::string &file)
{
    ScanCommands->OpenScan(file);
}

void TfrmDirspan::SaveScan(const std::string &file)
{
    ScanCommands->SaveScan(file);
}

void TfrmDirspan::CloseScan()
{
    ScanCommands->CloseScan();
}

