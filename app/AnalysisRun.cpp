// The analysis run: counts the working folder under the active filter and
// rebuilds the bar graph from the result.
#include "MainWindow.h"

#include "FilesPage.h"

#include "AnalysisCount.h"
#include "BarHint.h"
#include "BarGraph.h"
#include "DesktopFont.h"
#include "DisplayText.h"
#include "FolderCheck.h"
#include "FolderListing.h"
#include "HintTiming.h"
#include "OnExit.h"
#include "RoutineTrail.h"
#include "RunBars.h"
#include "RunFocus.h"
#include "RunHints.h"
#include "DuplicatesPage.h"
#include "ShellTreeView.h"
#include "SizeText.h"
#include "WindowHistory.h"
#include "WindowScanCommands.h"
#include "TitleLines.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QLocale>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace {

const QColor kIncompleteColour(176, 64, 0);

// The mark of a folder whose file system gave no answer in time.
const QColor kNotRespondingColour(112, 112, 112);

// Events are handled before a subfolder at most this often.
constexpr qint64 kSubfolderDispatchMs = 2;

// A run that ends sooner than this never shows its status panel.
constexpr qint64 kPanelDelayMs = 30;

// The bars a slice adds between events: a few milliseconds' work.
constexpr std::size_t kBarsPerSlice = 2000;

// How often the running counts change: readable, and cheap to paint.
constexpr qint64 kCountsIntervalMs = 250;

// "123,456 files · 1.23 Gb · 4 s", digits grouped as the user's locale does.
QString RunCountsText(std::int64_t files, Size bytes, qint64 seconds)
{
    return QCoreApplication::translate("TfrmDirspan", "%1 files · %2 · %3 s")
        .arg(QLocale().toString(static_cast<qlonglong>(files)),
             DisplayText(ChooseBestSizeScale(static_cast<long double>(bytes))), QString::number(seconds));
}

// Setting a label's text relays it out even when nothing changed.
void SetTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

void TfrmDirspan::actFindSizesExecute()
{
    RunWorkingFolder({});
}

bool TfrmDirspan::CountWorkingFolder(TRunRequest request)
{
    // As the action's two handlers do, each on its own.
    bool counted = false;
    Guarded([&] { counted = RunWorkingFolder(std::move(request)); })();
    Guarded([this] { RememberAnalysedFolder(); })();
    return counted;
}

bool TfrmDirspan::RunWorkingFolder(TRunRequest request)
{
    Trail::Set("actFindSizesExecute");
    request.Path = WorkingPath;
    request.Filter = GetActiveFilterString();
    // The filter of all files by its name in the user's language.
    const bool allFiles = ActiveFilterIndex <= 0 || static_cast<std::size_t>(ActiveFilterIndex) > Filters.size();
    request.FilterName = allFiles ? AllFilesFilterName().toStdString() : GetActiveFilterName();
    QWidget &tree = Scan ? static_cast<QWidget &>(*ScanTreeView1) : *ShellTreeView1;
    const TRunFocus keepFocus(tree, *BarGraph1, request.FocusAfter);
    return RefreshForFolder(request);
}

bool TfrmDirspan::RefreshForFolder(const TRunRequest &request)
{
    Trail::Set("RefreshForFolder");
    // The one place a count starts: an event handled inside a run (a queued
    // drop, a timer, a key) cannot start another in the middle of it.
    runFoundFolder_ = false;
    if (!run_.Begin(TRunState::Counting))
        return false;
    const std::string &path = request.Path;
    const std::string &filter = request.Filter;
    const std::optional<std::map<std::string, Size>> &lastCount = request.LastCount;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TOnExit restore{[this] {
        QApplication::restoreOverrideCursor();
        run_.End();
        ScrollBox1->repaint();
        tbtnBack->setDown(false);
    }};

    if (Scan && !Scan->HasFolder(path)) {
        ShowVanishedFolder(path, tr("This folder is not in the scan"));
        return false;
    }
    if (!Scan) {
        // A folder on a file system that does not answer holds the window
        // no longer than a folder inside the count would.
        const TFolderCheck look = path.empty() ? TFolderCheck::Missing : LookAtFolder(path);
        if (look == TFolderCheck::NotResponding) {
            ShowNotResponding(path);
            return false;
        }
        // Bars of a folder that is gone would pass for a current count.
        if (look == TFolderCheck::Missing) {
            if (!path.empty())
                ShowVanishedFolder(path);
            return false;
        }
        runFoundFolder_ = true;
    }

    if (Scan)
        ScanCommands->FollowInScanTree(path);
    else try {
        ShellTreeView1->SetPath(path);
        ShellTreeView1->ScrollSelectedToTop();
        if (ShellTreeView1->HasSelectedNode())
            ShellTreeView1->ExpandSelected();
    } catch (...) {
        // The tree only follows the run; a folder it cannot show is still counted.
    }

    // The last folder's bars go with its title: under the new one they would
    // pass for figures of the folder being counted.
    BarGraph1->ClearBars();
    BarGraph1->Title().clear();
    BarGraph1->Title().append(DisplayText(path));
    if (Scan)
        BarGraph1->Title().append(Scan->TakenText());

    TFolderCount count;
    TCountTime runTime = 0;
    {
        ProgressBar1->setValue(0);
        lblCurrentFolder->clear();
        lblRunCounts->clear();
        QElapsedTimer started;
        started.start();
        qint64 countsShownAt = -kCountsIntervalMs;
        TOnExit hideStatus{[this] { panStatus->hide(); }};
        // The label and the position always name what the run waits for
        // when the window paints.
        const auto showProgress = [&](std::size_t i) {
            if (i < count.Rows.size()) {
                ProgressBar1->setValue(static_cast<int>(i + 1));
                SetTextIfChanged(lblCurrentFolder, DisplayText(count.Rows[i].Path));
            } else if (i == TCountHooks::LooseFiles) {
                SetTextIfChanged(lblCurrentFolder, DisplayText(path));
            }
        };
        TCountHooks hooks;
        hooks.Listed = [&] { ProgressBar1->setMaximum(static_cast<int>(count.Rows.size())); };
        // Subfolders the cache answers come faster than anyone can click:
        // handling events for each of them would make a descent into
        // counted folders slow for nothing, so it is done every few
        // milliseconds, and while waiting always.
        qint64 dispatchedAt = -kSubfolderDispatchMs;
        // The progress too is shown only then: nobody sees it in between, and
        // setting it for each of 200,000 subfolders cost a tenth of a second.
        hooks.BeforeSubfolder = [&](std::size_t i) {
            if (started.elapsed() - dispatchedAt >= kSubfolderDispatchMs) {
                showProgress(i);
                QCoreApplication::processEvents();
                dispatchedAt = started.elapsed();
            }
            if (OnBeforeSubfolder)
                OnBeforeSubfolder(i);
        };
        // The panel shows only once the run has waited a moment: a run
        // answered from the cache ends before anyone could read it, and
        // showing it would squeeze the tree and the graph for nothing.
        hooks.Waiting = [&](std::size_t i) {
            showProgress(i);
            if (started.elapsed() - countsShownAt >= kCountsIntervalMs) {
                countsShownAt = started.elapsed();
                lblRunCounts->setText(RunCountsText(count.FilesSeen, count.BytesSeen, countsShownAt / 1000));
            }
            if (panStatus->isHidden() && started.elapsed() >= kPanelDelayMs)
                panStatus->show();
            QCoreApplication::processEvents();
        };
        runTime = CountHistory->Now();
        if (Scan) {
            ScanCommands->CountInScan(path, filter, count, hooks);
            // A scan keeps no dates and its files are not on this disk.
            FilesPage->ShowUnavailable(tr("A saved scan lists no files here: open the folder on its own disk."));
        } else {
            Engine.CollectFiles = {TFilesPage::Collected, true};
            CountFolder(Engine, path, request.UseCache, filter, count, hooks, Measure);
            FilesPage->ShowCount(path, count.Files, count.Cancelled, request.KeepFiles);
        }
        // The lines of MakeCountTitle, in the user's language.
        BarGraph1->Title().append(WindowTitleLines(DisplayText(request.FilterName), count));
    }

    BarGraph1->SetCanvasFont(BarGraph1->Font());
    shown_ = TShownCount{};
    // After a cancel: the bars of the subfolders it had counted.
    if (count.Cancelled)
        BarGraph1->Title().append(CancelledText());
    auto hints = std::make_shared<TRunHints>();
    hints->Bars = MakeBarTexts(path, count);
    hints->Total = count.RunningTotal;
    hints->LastCount = lastCount;
    // Once the folder's duplicates are found, each bar says what of them
    // lies below it.
    BarGraph1->SetHintMaker([hints, page = DuplicatesPage](const TBar &bar) {
        QString hint = hints->Of(bar);
        if (bar.Key() < hints->Bars.size())
            if (const QString copies = page->HintFor(hints->Bars[bar.Key()].StringData); !copies.isEmpty())
                hint += '\n' + copies;
        return hint;
    });
    BarGraph1->SetBarHintDuration(kHintStays);
    auto made = std::make_shared<TRunBars>();
    made->Hints = hints;
    made->LooseFiles = count.Loose.Files;
    const std::vector<TBarText> &bars = hints->Bars;
    {
        // A total that misses folders it could not read, or that did not
        // answer, says so on its bar: it is only a lower bound. The arrows
        // stand in one column, 100 pixels in, or further when a size text
        // is wider: a label never starts left of its bar. The few size texts
        // of many bars are measured once each, now, in the labels' font:
        // painting between the slices changes the canvas font.
        int widest = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto [at, added] = made->LeadWidths.try_emplace(made->LeadKey(i), 0);
            if (added)
                at->second = BarGraph1->CanvasTextWidth(made->Lead(i));
            widest = std::max(widest, at->second);
        }
        made->ArrowColumn = std::max(DesktopFont::Scaled(100), widest);
        // Largest first, equal sizes in listing order: sorting the records'
        // sizes is cheaper than sorting the bars through their records.
        made->Order.reserve(bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i)
            if (hints->Shown(i, HideEmptyFolders))
                made->Order.push_back(static_cast<std::uint32_t>(i));
        std::ranges::stable_sort(made->Order, [&](std::uint32_t a, std::uint32_t b) {
            return static_cast<double>(bars[a].Value) > static_cast<double>(bars[b].Value);
        });
    }
    // A scan is another disk's, of another time: kept out of this one's
    // history. The changes come first: Sort by Change orders the bars.
    const bool cancelled = count.Cancelled;
    if (Scan)
        lblHistoryMessage->hide();
    else
        ShowRunChanges(path, filter, std::move(count), *hints, runTime, made->Order);
    // The first screenful at once, the rest between events: the window
    // answers while a folder of many thousand subfolders gets its bars.
    const int pitch = std::max(1, BarGraph1->BarHeight() + BarGraph1->BarSpacing());
    const auto screenful = static_cast<std::size_t>(ScrollBox1->viewport()->height() / pitch + 1);
    const std::size_t shown = made->Order.size();
    BarGraph1->AddBarsInSlices(shown, std::max(screenful, kBarsPerSlice), kBarsPerSlice,
                               [this, made](std::size_t n) { AddRunBar(*made, n); });
    // A cancelled count is no count to compare a Refresh with.
    if (!cancelled) {
        shown_.Path = path;
        shown_.Filter = filter;
        shown_.Measure = Measure;
        shown_.Count = hints;
        shown_.HideEmpty = HideEmptyFolders;
    }
    return true;
}

void TfrmDirspan::AddRunBar(const TRunBars &made, std::size_t n)
{
    const TRunHints &hints = *made.Hints;
    const std::uint32_t i = made.Order[n];
    const TBarText &bar = hints.Bars[i];
    const QString tail = bar.Kind == TRowKind::LooseFiles ? LooseFilesText(made.LooseFiles)
                         : hints.NotResponding(i)         ? DisplayText(bar.Tail) + "  (" + NotRespondingMark() + ")"
                                                          : DisplayText(bar.Tail);
    const int leadWidth = made.LeadWidths.at(made.LeadKey(i));
    // No hint: the graph asks the run's for it when it is wanted.
    TBar *added = BarGraph1->AddBar(made.Lead(i) + tail, made.ArrowColumn - leadWidth, static_cast<double>(bar.Value),
                                    bar.StringData, QString(),
                                    bar.Kind == TRowKind::LooseFiles ? LooseFilesBarMark() : nullptr);
    added->SetKey(i);
    if (hints.Incomplete(i))
        added->SetFontColour(kIncompleteColour);
    else if (hints.NotResponding(i))
        added->SetFontColour(kNotRespondingColour);
    if (hints.ChangeLabels) {
        const TCountChange change = hints.ChangeOf(i);
        added->SetLabelSuffix(ChangeLabelText(change), ChangeColour(change));
    }
}

void TfrmDirspan::ShowVanishedFolder(const std::string &path, const QString &why)
{
    BarGraph1->Title().clear();
    BarGraph1->Title().append(DisplayText(path));
    BarGraph1->Title().append(why.isEmpty() ? tr("This folder no longer exists") : why);
    BarGraph1->ClearBars();
    shown_ = TShownCount{};
}

void TfrmDirspan::ShowNotResponding(const std::string &path)
{
    ShowVanishedFolder(path, NotRespondingMark());
}

void TfrmDirspan::sbtnCancelClick()
{
    Trail::Set("sbtnCancelClick");
    if (Allows(TCommand::CancelRun))
        Engine.CancelRequested = true;
    // What is cancelled includes the bars still to come.
    BarGraph1->DropPendingBars();
}

void TfrmDirspan::tmrParamExecuteTimer()
{
    Trail::Set("tmrParamExecuteTimer");
    // The first folder waits for a run under way, and is counted after it.
    if (!Allows(TCommand::OpenFolder))
        return;
    tmrParamExecute->stop();
    actFindSizes->trigger();
}
