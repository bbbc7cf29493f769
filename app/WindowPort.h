#pragma once
#include "Dirspan.h"
#include "FilterLines.h"
#include "RunController.h"
#include "ScanSession.h"
#include "Size.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QWidget;
class TBar;
class TBarGraph;
class QString;
class TDiskActs;
class TFolderScanner;
class TScanSession;
class TShellTreeView;
struct TActPlaces;
enum class TFolderCheck;

// What one run is asked for: the folder and filter it counts, and what
// the command that asked for it wants besides. The run keeps its own
// copy: it handles events, whose handlers may move the working folder on.
// Every member has its own initialiser, so that a request may name only
// what it changes ({.KeepFiles = true}) without GCC's -Wextra taking the
// rest for forgotten.
struct TRunRequest {
    std::string Path{};
    std::string Filter{};
    std::string FilterName{};
    bool UseCache = true; // false: Count Files walks every folder
    // The folder a Back left: after the run its bar, or the bar leading
    // to it, takes the focus if a bar had it.
    std::string FocusAfter{};
    // Refresh: the bars' hints tell the change since these sizes.
    std::optional<std::map<std::string, Size>> LastCount{};
    // After a file went: the pages keep their list, corrected by hand.
    bool KeepFiles = false;
};

// What the parts that act beside the bars (the folder actions, the Files
// and Types pages, the saved scans) may ask of the window, and all they may
// ask: they never reach into it. The window implements it.
class TWindowPort {
public:
    virtual ~TWindowPort() = default;

    // The window itself: dialogs and menus open over it, its keys live on it.
    virtual QWidget &Window() = 0;
    // The folder tree and the bars, for the menus and keys on them.
    virtual TShellTreeView &FolderTree() = 0;
    virtual TBarGraph &Bars() = 0;
    // Whether the bar is that of the working folder's loose files.
    virtual bool IsLooseFilesBar(const TBar &bar) const = 0;
    // Puts a note (a thin panel) under the bars, above the status panel.
    virtual void PlaceNote(QWidget *note) = 0;

    // What the window shows: the working folder, the active filter (its
    // string, its name; whether it is all files), the measure, a saved
    // scan shown in place of the disk (null when the disk is shown).
    virtual const std::string &WorkingFolder() const = 0;
    virtual void SetWorkingFolder(const std::string &path) = 0;
    virtual std::string ActiveFilter() = 0;
    virtual std::string ActiveFilterName() = 0;
    virtual bool AllFilesShown() const = 0;
    virtual TMeasure ShownMeasure() const = 0;
    virtual const TScanSession *ShownScan() const = 0;
    // The filter lines; ChooseFilter makes line `position` (from 1; 0 for
    // all files) the active filter and counts with it, as the menu does.
    virtual FilterSet::FilterLines &FilterList() = 0;
    virtual void ChooseFilter(int position) = 0;

    // Whether a command may act now (the run controller's table), and a
    // piece of work of the given state: false when one is under way.
    virtual bool Allows(TRunCommand command) const = 0;
    virtual bool BeginWork(TRunState state) = 0;
    virtual void EndWork() = 0;

    // Runs: the working folder counted as asked (path and filter are the
    // window's); false when it counted nothing. OpenFolder moves to a
    // folder as a click on its bar does, the working folder kept in the
    // history; a folder that did not answer is shown as such, uncounted.
    virtual bool RequestRun(TRunRequest request) = 0;
    virtual void OpenFolder(const std::string &path, TFolderCheck look) = 0;
    // A look at a folder, no longer than the stall limit.
    virtual TFolderCheck LookAt(const std::string &path) const = 0;
    virtual std::chrono::milliseconds StallLimit() const = 0;

    // The actions on the disk, which bring the cache up to date from what
    // they did, and the places they act for.
    virtual TDiskActs &DiskActs() = 0;
    virtual const TActPlaces &ActPlaces() const = 0;
    // The counting settings (one file system or all, the stall limit).
    virtual const TFolderScanner &Scanner() const = 0;

    // Saved scans: the scan now shown (null: the disk), which the window's
    // runs count instead of the disk.
    virtual void SetShownScan(TScanSession *scan) = 0;
    // Puts another place in the window's: the working folder, Back and
    // Forward; the count shown is forgotten. Gives the place it replaced.
    virtual TScanSession::TDiskState SwapPlace(TScanSession::TDiskState place) = 0;
    // Work that goes on as a run does, with the status panel and Cancel
    // after a moment: the controls off; tick shows its counts and where it
    // is, lets the window answer and says false once cancelled. False when
    // it could not start or was cancelled.
    using TBusyTick = std::function<bool(const QString &counts, const QString &where)>;
    virtual bool WhileBusy(TRunState state, const QString &what,
                           const std::function<void(const TBusyTick &tick)> &work) = 0;
    // A run's progress on the status panel (percent < 0: as it is), the
    // panel shown when asked; lets the window answer, and says false once
    // Cancel was asked for. ClearCancel forgets an earlier Cancel.
    virtual bool ShowCountProgress(int percent, const QString &where, const QString &counts, bool showPanel) = 0;
    virtual void ClearCancel() = 0;
};
