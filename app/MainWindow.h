#pragma once
#include "FilterLines.h"
#include "FilterLocation.h"
#include "FilterStore.h"
#include "FolderScanner.h"
#include "HistoryClock.h"
#include "DiskActs.h"
#include "ImageList.h"
#include "RunController.h"
#include "ScanSession.h"
#include "TDirspanApplication.h"
#include "WindowPort.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollArea;
class QShortcut;
class QSplitter;
class QTimer;
class QTreeView;
class QToolBar;
class QToolButton;
class TBar;
class TBarGraph;
class TFilesPage;
class TDuplicatesPage;
class THelpCommands;
class TFolderActions;
class TLocationField;
class TShellTreeView;
class TWindowHistory;
class TWindowScanCommands;
enum class TFolderCheck;
class QMimeData;
struct TBarText;
struct TRunHints;
struct TRunBars;
struct TFolderCount;
struct TCountHooks;

// The program's one window: the folder tree at the left, the bar graph of
// the working folder at the right, the tool bar above and, while a run
// counts, the status panel below.
class TfrmDirspan : public QWidget, public TWindowPort {
    Q_OBJECT

public:
    struct TOptions {
        // The program's arguments after its own name, as bytes.
        std::vector<std::string> Arguments;
        // Where "DirspanFilters.txt" is read and written; empty for the
        // usual place (FilterLocation.h).
        std::string FilterFolder;
        // The file the window keeps its size, place, filter and folders in
        // from one session to the next (WindowSettings.h); empty: nothing
        // is kept.
        std::string SettingsFile;
        // The count history and its view settings; empty for the usual
        // places (HistoryPlace.h). The clock gives the time of each count.
        std::string HistoryFile;
        std::string HistorySettingsFile;
        THistoryClock HistoryClock;
        // Starts the thread the history makes a run's counts ready on
        // (tests refuse it); empty: std::thread.
        TThreadFactory HistoryThreadFactory;
    };

    explicit TfrmDirspan(const TOptions &options, QWidget *parent = nullptr);
    ~TfrmDirspan() override;

    // Controls, from the top.
    QFrame *Panel1;
    TLocationField *panLocation; // Ctrl+L: a folder typed or pasted
    QToolBar *ToolBar1;
    QToolButton *tbtnFileFilter;
    QToolButton *tbtnBack;
    QToolButton *tbtnExplore;
    QToolButton *tbtnRefresh;
    QLabel *Image1;
    QFrame *panStatus;
    QLabel *lblCurrentFolder;
    QLabel *lblRunCounts; // files matched, bytes and seconds so far
    QProgressBar *ProgressBar1;
    QToolButton *sbtnCancel;
    TShellTreeView *ShellTreeView1;
    QSplitter *Splitter1;
    QScrollArea *ScrollBox1;
    TBarGraph *BarGraph1;
    QMenu *pmnuHistory;
    QMenu *pmnuFilters;
    QAction *actFindSizes;
    QAction *actExplore;
    QAction *actAddWorkingPathToHistory;
    QTimer *tmrParamExecute;
    TImageList ilstBarGrad;

    // State, for the life of the window.
    std::vector<std::string> History; // earlier working paths, oldest first
    std::vector<std::string> Forward; // folders Back left, the next one last
    std::string WorkingPath;          // the folder the last run was asked to analyse
    TFolderScanner Engine;            // owns FolderCache and CancelRequested
    int ActiveFilterIndex = 0;        // 0: all files; n: line n of Filters
    FilterSet::FilterLines Filters;
    // File sizes, or the space files take on disk ("Size on Disk").
    TMeasure Measure = TMeasure::FileSize;
    // The folders last analysed, newest first, across sessions.
    std::vector<std::string> RecentFolders;
    // Every count kept, to show what changed since an earlier one.
    TWindowHistory *CountHistory = nullptr;
    QLabel *lblHistoryMessage = nullptr; // the history's one fault message
    // Leaves out the bars of folders that hold nothing under the filter.
    bool HideEmptyFolders = false;

    std::string GetActiveFilterString();
    std::string GetActiveFilterName();
    // What one run is asked for (WindowPort.h).
    using TRunRequest = ::TRunRequest;
    // False when it counted nothing: refused, or the folder is not there.
    bool RefreshForFolder(const TRunRequest &request);
    void RefreshFilterList();

    // Shows an exception that escaped a handler in the error dialog.
    void ApplicationEvents1Exception(QObject *Sender, const std::exception &E);

    // The filter file this window reads and writes.
    std::string FilterFilePath() const;

    // Called before each subfolder of a run is measured, after the window
    // has had its events; tests use it to act in the middle of a run.
    std::function<void(std::size_t index)> OnBeforeSubfolder;

    // The Obj of the loose-files bar: a mark that no path can imitate.
    static void *LooseFilesBarMark();

    // What the window is doing now, for whoever must know (the pages, tests).
    const TRunController &RunControl() const { return run_; }

    // The context menu of folders and bars, and the actions on folders.
    TFolderActions *Actions = nullptr;
    THelpCommands *Help = nullptr; // F1, and the box about the program
    // The pages beside the bars: the largest files and the file types.
    TFilesPage *FilesPage = nullptr;
    // The page of copies: the duplicate search and its actions.
    TDuplicatesPage *DuplicatesPage = nullptr;

    // Saved scans (WindowScanCommands.h): the commands, and the scan they
    // show in place of the disk; none while the disk is shown.
    TWindowScanCommands *ScanCommands = nullptr;
    TScanSession *Scan = nullptr;
    QToolBar *ToolBar2 = nullptr; // the Scans button, beside ToolBar1
    QToolButton *tbtnScan = nullptr;
    QMenu *pmnuScan = nullptr;
    QAction *actOpenScan = nullptr;
    QAction *actSaveScan = nullptr;
    QAction *actCloseScan = nullptr;
    QTreeView *ScanTreeView1 = nullptr; // the scan's folders, in the tree's place
    // Asks for the scan file to open, or to save to; tests put their own.
    std::function<std::string(bool save, const std::string &suggested)> ChooseScanFile;
    void OpenScan(const std::string &file);
    void SaveScan(const std::string &file);
    void CloseScan();

    // What the folder actions, the pages and the saved scans ask of the
    // window (WindowPort.h); WindowPort.cpp answers.
    QWidget &Window() override { return *this; }
    TShellTreeView &FolderTree() override { return *ShellTreeView1; }
    TBarGraph &Bars() override { return *BarGraph1; }
    bool IsLooseFilesBar(const TBar &bar) const override;
    void PlaceNote(QWidget *note) override;
    const std::string &WorkingFolder() const override { return WorkingPath; }
    void SetWorkingFolder(const std::string &path) override { WorkingPath = path; }
    std::string ActiveFilter() override { return GetActiveFilterString(); }
    std::string ActiveFilterName() override { return GetActiveFilterName(); }
    bool AllFilesShown() const override { return ActiveFilterIndex == 0; }
    TMeasure ShownMeasure() const override { return Measure; }
    const TScanSession *ShownScan() const override { return Scan; }
    FilterSet::FilterLines &FilterList() override { return Filters; }
    void ChooseFilter(int position) override;
    bool BeginWork(TRunState state) override { return run_.Begin(state); }
    void EndWork() override { run_.End(); }
    bool RequestRun(TRunRequest request) override { return CountWorkingFolder(std::move(request)); }
    void OpenFolder(const std::string &path, TFolderCheck look) override;
    TFolderCheck LookAt(const std::string &path) const override { return LookAtFolder(path); }
    std::chrono::milliseconds StallLimit() const override { return Engine.StallTimeout; }
    TDiskActs &DiskActs() override { return diskActs_; }
    const TActPlaces &ActPlaces() const override;
    const TFolderScanner &Scanner() const override { return Engine; }
    void SetShownScan(TScanSession *scan) override { Scan = scan; }
    TScanSession::TDiskState SwapPlace(TScanSession::TDiskState place) override;
    bool WhileBusy(TRunState state, const QString &what,
                   const std::function<void(const TBusyTick &tick)> &work) override;
    bool ShowCountProgress(int percent, const QString &where, const QString &counts, bool showPanel) override;
    void ClearCancel() override { Engine.CancelRequested = false; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void BuildControls();
    void BuildToolBar();
    void BuildStatusPanel();
    void ConnectHandlers();
    void LayoutStatusPanel();
    void FitToolBar();
    void PlaceOnScreen();

    void FormCreate();
    void FormClose();
    void Image1Click();

    void actFindSizesExecute();
    // Counts the working folder under the active filter as asked, and
    // keeps it among the recent folders, as actFindSizes does when asked
    // for nothing more. False when it counted nothing.
    bool CountWorkingFolder(TRunRequest request);
    bool RunWorkingFolder(TRunRequest request);
    void sbtnCancelClick();
    void tmrParamExecuteTimer();

    void actAddWorkingPathToHistoryExecute();
    // keepForward: a move by Forward keeps the rest of the Forward list;
    // any other move starts a new road and drops it.
    void AddWorkingPathToHistory(bool keepForward);
    void ShellTreeView1DblClick();
    void BarGraph1BarMouseDown(TBar *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void tbtnBackClick();
    void pmnuHistoryPopup();
    void BackHistoryClick(int position);
    void actExploreExecute();
    void tbtnExploreClick();
    void tbtnRefreshClick();
    void UpdateBackButton();
    void ConnectNavigationKeys();
    bool HandleMouseBackAndForward(QObject *watched, QEvent *event);
    void GoUpToParentFolder();
    void AnalyseDroppedFolder(const std::string &path);
    // Whether a command may act now: the one gate every command passes
    // (RunController.h holds the table).
    using TCommand = TRunCommand;
    bool Allows(TCommand command) const override { return run_.Allows(command); }
    // Turns every command's controls on or off as the run state allows.
    void ShowRunState();
    void ShowVanishedFolder(const std::string &path, const QString &why = {});
    // Folders that may not answer (FolderLooks.cpp): every look the window
    // itself takes at a folder waits no longer than the stall limit, so that
    // a hung FUSE or network mount costs the user that folder, never the
    // window. A folder that did not answer shows marked, and is not counted.
    TFolderCheck LookAtFolder(const std::string &path) const;
    void ShowNotResponding(const std::string &path);
    void OpenFirstFolder(const std::vector<std::string> &arguments);

    // RememberedWindow.cpp: what the window keeps from one session to the next.
    void RestoreRemembered(const std::vector<std::string> &arguments);
    void RestoreSettings(const std::vector<std::string> &arguments);
    void SaveRemembered();
    void RememberAnalysedFolder();
    // The count history (HistoryCommands.cpp, RunChanges.cpp).
    void BuildHistory(const TOptions &options);
    void AddHistoryItems(QMenu &menu);
    void ShowChangesClick();
    void SortByChangeClick();
    void KeepHistoryClick();
    void CompareWithClick();
    void ForgetHistoryClick();
    // Keeps what the run counted and shows each bar's change.
    // Bars that Refresh already compared with the count before it
    // (refreshed) get no second line saying the same.
    // The hints say the change since the compared count when asked for.
    // The count goes to the history, which keeps it on a thread of its own.
    void ShowRunChanges(const std::string &path, const std::string &filter, TFolderCount &&count,
                        TRunHints &hints, TCountTime runTime, std::vector<std::uint32_t> &order);
    // Adds the bar of the `n`th record of `made`'s order.
    void AddRunBar(const TRunBars &made, std::size_t n);
    std::optional<TCountTime> ChosenEarlierCount(const std::string &path, const std::string &filter) const;
    void ConnectConventionKeys();
    void GoForward();
    void ShowLocationField();
    void AnalyseLocation(const std::string &path);
    void ShowArgumentMessage(const std::string &argument);
    void HideEmptyFoldersClick();
    // Saved scans: the window's handlers hand them to ScanCommands
    // (WindowScanCommands.h); WindowPort.cpp.
    void BuildScanControls();
    void BuildScanTree(QWidget *pane);

    void FilterClick(int position);
    void SizeOnDiskClick();
    void OneFileSystemClick();
    void tbtnFileFilterClick();
    // Writes the filter list to its file, merged with what other windows
    // wrote since (TFilterStore::Save).
    void WriteFilterFile();

    std::string filterFolder_;
    std::string settingsFile_;
    FilterSet::TFilterPlace filterPlace_;
    // The file as loaded: a close saves only this window's edits.
    FilterSet::TFilterStore filterStore_;
    ScopedExceptionHandler exceptionHandler_;

    // What the bars on screen were counted from, so that Refresh can tell
    // each folder's change since that count.
    struct TShownCount {
        std::string Path;
        std::string Filter;
        TMeasure Measure = TMeasure::FileSize;
        std::shared_ptr<const TRunHints> Count;
        bool HideEmpty = false; // whether empty folders had bars
    };
    TShownCount shown_;
    // What the window is doing: a count, a scan loading or being saved, a
    // delete; every command asks it, and the controls follow it.
    TRunController run_;
    // The actions on the disk, which keep Engine's cache true to it.
    TDiskActs diskActs_{Engine};
    QShortcut *cancelKey_ = nullptr; // Escape, live during a run
    // The earlier count chosen with Compare With…, for one folder, filter
    // and measure; otherwise the last one.
    struct TCompareChoice {
        std::string Path;
        std::string Filter;
        TMeasure Measure = TMeasure::FileSize;
        TCountTime Time = 0;
    };
    std::optional<TCompareChoice> compareChoice_;
    // Whether the last run found its folder there: a folder that was not
    // there, or gave no answer, joins no recent folders.
    bool runFoundFolder_ = false;
    // The folder or scan file a drag over the window brings, looked at once
    // when it enters rather than at each move: a look may wait.
    struct TDragLook {
        std::vector<std::string> Paths;
        std::string Folder;
        std::string ScanFile;
    };
    std::optional<TDragLook> dragLook_;
    const TDragLook &LookAtDrag(const QMimeData *data, bool again);
};
