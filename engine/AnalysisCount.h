#pragma once
#include "FolderScanner.h"
#include "Size.h"

#include <functional>
#include <string>
#include <vector>

// The counting, labels and order of an analysis run, shared by the window
// and the terminal report so that both show the same numbers and texts.

// Separates a bar's size text from its name: "   »   " (UTF-8).
extern const char *const kBarArrow;

// What a row of a count stands for.
enum class TRowKind : std::uint8_t {
    Subfolder,
    PseudoFileSystem, // a subfolder on a kernel file system: not counted on purpose
    OtherFileSystem,  // another file system while staying on one: not counted
    NotResponding,    // a subfolder whose file system gave no answer in time: not counted
    LooseFiles,       // the folder's own matching files
};

// One row of a count: a subfolder, or the folder's loose files.
struct TFolderRow {
    TRowKind Kind = TRowKind::Subfolder;
    std::string Path;       // the subfolder's full path, or the counted folder for its loose files
    Size Total = 0;         // under the count's filter and measure
    std::int64_t Files = 0; // loose files: how many matched
    TUnreadable Unreadable; // folders below it that could not be read
    // Whether its total was collected: a cancelled run leaves out the
    // subfolders the workers had not finished.
    bool Counted = false;
};

// The sizes of one folder under one filter.
struct TFolderCount {
    std::string Path;
    std::vector<TFolderRow> Rows; // one per immediate subfolder, listing order
    TFolderRow Loose;             // the folder's own matching files; Unreadable: the folder itself
    // The folder's total: the loose files and every subfolder collected;
    // under the size on disk a file of several links in two of them counts
    // once, and with every file the folder's own blocks count, as du -s.
    Size RunningTotal = 0;
    bool Cancelled = false;
    // How far the workers have got, for a progress display: matching files
    // and their bytes seen so far anywhere in the folder.
    std::int64_t FilesSeen = 0;
    Size BytesSeen = 0;
    TMeasure Measure = TMeasure::FileSize;
    bool OneFileSystem = false; // counted without entering other file systems
    // Every folder that could not be read, for a front end that lists them
    // all (at most TWalkJob::MaxErrors), and how many there were.
    std::vector<std::pair<std::string, int>> Errors;
    std::int64_t ErrorCount = 0;
    // Folders replaced (by a link, or gone) between listing and walking.
    std::vector<std::string> Changed;
    // The largest files and the file types, when the scanner collected them.
    TFileSummary Files;
    // Folders listed while it was counted: 1 (the folder itself) when every
    // subfolder's total came from the cache. Walks running at the same
    // time add theirs.
    std::uint64_t FoldersListed = 0;

    // Folders of the subfolders collected and of the folder itself that
    // could not be read: the totals are lower bounds when this is above 0.
    // Those that did not answer in time count among them.
    std::int64_t UnreadableCount() const;
    // Of those, the folders whose file system did not answer in time.
    std::int64_t NotRespondingCount() const;
};

// What a front end does while CountFolder runs, all on the caller's thread.
struct TCountHooks {
    // Which wait Waiting reports besides a subfolder's.
    static constexpr std::size_t Listing = static_cast<std::size_t>(-1);
    static constexpr std::size_t LooseFiles = static_cast<std::size_t>(-2);

    // The subfolders are known (count.Rows).
    std::function<void()> Listed;
    // Before subfolder i is collected, after the cancel check.
    std::function<void(std::size_t i)> BeforeSubfolder;
    // While subfolder i (or the listing, or the loose files) is not ready;
    // at least every TFolderScanner::WaitSlice. A cancel is seen after it.
    std::function<void(std::size_t i)> Waiting;
};

// Clears CancelRequested, then counts the folder on the scanner's workers:
// lists the subfolders, totals the loose files, and collects each
// subfolder's total in listing order while the workers run ahead. A folder
// that gives no answer for the scanner's StallTimeout is left out and
// marked (not responding), and the count goes on without it. A cancel stops
// before the next subfolder; the total then holds the loose files (waited
// for: they are counted in any case) and every subfolder already finished,
// answered by the cache, or finished but for a folder that did not answer
// within a moment of the cancel, which is marked so.
void CountFolder(TFolderScanner &scanner, const std::string &path, bool useCache, const std::string &filter,
                 TFolderCount &count, const TCountHooks &hooks, TMeasure measure = TMeasure::FileSize);

// The title lines a run adds after counting, each for a front end to take
// or leave by its place, never by its words.
struct TCountTitle {
    std::string Filter;     // "Filter: " (with the measure when it is the size on disk)
    std::string Total;      // "Total Size: "
    std::string Unreadable; // how many folders could not be read; empty when none
    std::string NotResponding; // how many did not answer in time; empty when none
    bool Cancelled = false; // a stopped run adds "Cancelled"
};
TCountTitle MakeCountTitle(const std::string &filterName, const TFolderCount &count);
// All of them, in order, "Cancelled" last for a stopped run.
std::vector<std::string> CountTitleLines(const std::string &filterName, const TFolderCount &count);
extern const char *const kCancelledLine;
// What marks a folder whose file system gave no answer in time.
extern const char *const kNotRespondingMark;

// A bar's texts: the label is Lead + Tail, and the window places it so that
// the end of Lead (the arrow) stands in one column for all bars.
struct TBarText {
    std::string Lead;       // size text and arrow
    std::string Tail;       // the subfolder's name, or "N files"
    Size Value = 0;
    std::string StringData; // the subfolder's full path, or "*" + the folder
    TRowKind Kind = TRowKind::Subfolder;
    TUnreadable Unreadable;
};

// One bar per subfolder, in listing order, whatever its size, then one for
// the loose files when their total is above 0. After a cancel only those
// whose totals were collected.
std::vector<TBarText> MakeBarTexts(const std::string &path, const TFolderCount &count);

// Largest first: -1 when a's value is greater, 1 when smaller, 0 when equal.
int BarSortCompareDescending(double a, double b);

// The subfolder's path relative to the run's folder.
std::string RelativePath(const std::string &folder, const std::string &subfolder);
