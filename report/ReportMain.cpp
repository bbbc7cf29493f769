// dirspan-report: the window's analysis for terminals and scripts.
#include "AnalysisCount.h"
#include "CaseFold.h"
#include "FilterFile.h"
#include "FilterLines.h"
#include "FileTables.h"
#include "FilterLocation.h"
#include "FolderCheck.h"
#include "FolderListing.h"
#include "HistoryClock.h"
#include "HistoryDatabase.h"
#include "HistoryPlace.h"
#include "HistoryWriter.h"
#include "CountRowSink.h"
#include "OnExit.h"
#include "NameText.h"
#include "ReportEntry.h"
#include "ReportHistory.h"
#include "ReportDuplicates.h"
#include "DuplicatesTable.h"
#include "DuplicateCandidates.h"
#include "ReportOptions.h"
#include "StuckExit.h"
#include "Version.h"
#include "ReportScanCommands.h"
#include "ScanMemory.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
// Set once the results are being written, or while a saved scan goes to
// standard output or another file that can block (a pipe, a FIFO).
volatile std::sig_atomic_t g_writing = 0;
// Where the report goes: standard error when standard output may carry a
// saved scan, nowhere with --quiet.
std::FILE *g_report = stdout;

void OnInterrupt(int)
{
    g_interrupted = 1;
    // A write blocked on a full pipe restarts after the signal and would
    // wait for a reader that may never come: once the results are being
    // written, Ctrl+C ends the report here, as cancelled.
    if (g_writing) {
        static const char kLine[] = "Cancelled\n";
        if (g_report == stderr) {
            [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
        }
        _exit(1);
    }
}

// True when writing to the export's target can wait on a reader: standard
// output, a FIFO, a device. A regular file is written to the end and a
// cancelled walk there removes its half-written scan.
bool ExportCanBlock(const std::string &target)
{
    struct stat st {};
    if (target == "-")
        return true;
    return ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// A write to standard output that failed: the disk is full, the pipe's
// reader has gone while SIGPIPE is ignored, an I/O error. With SIGPIPE at
// its default a closed pipe ends the program quietly before this is seen.
struct TWriteError {
    int Errno;
};

void Write(const std::string &text)
{
    if (g_report && std::fwrite(text.data(), 1, text.size(), g_report) != text.size())
        throw TWriteError{errno};
}

// Flushes and closes standard output, so that a late failure (a full disk
// seen only at the flush, an error at close) is not lost.
void FinishOutput()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw TWriteError{errno};
    if (std::fclose(stdout) != 0)
        throw TWriteError{errno};
}

// A name or path for standard error, escaped when that is a terminal.
std::string ForStderr(const std::string &name)
{
    return isatty(STDERR_FILENO) ? TerminalText(name) : name;
}

int Fail(const std::string &message)
{
    std::fprintf(stderr, "dirspan-report: %s\n", message.c_str());
    return 2;
}

int Report(const TReportOptions &options)
{
    if (options.Help || options.Version) {
        Write(options.Help ? kReportUsage : DIRSPAN_VERSION "\n");
        FinishOutput();
        return 0;
    }
    if (options.Scan.empty()) {
        // A folder on a file system that does not answer is said as the
        // walk says one inside it, and the report ends without it.
        switch (CheckFolder(options.Folder, std::chrono::seconds(options.StallTimeout))) {
        case TFolderCheck::Folder:
            break;
        case TFolderCheck::Missing:
            return Fail("no such folder: " + ForStderr(options.Folder));
        case TFolderCheck::NotResponding:
            std::fprintf(stderr, "dirspan-report: '%s' %s\n", ForStderr(options.Folder).c_str(), kNotRespondingMark);
            return 3;
        }
    }

    std::string filter = "*", filterName = "All files";
    if (!options.FilterName.empty()) {
        try {
            const FilterSet::TFilterPlace place = options.FilterFile.empty()
                                                      ? FilterSet::FindFilterPlace()
                                                      : FilterSet::FixedFilterPlace(options.FilterFile);
            const std::string &file = place.File;
            const FilterSet::FilterLines lines = FilterSet::LoadFilterPlace(place).Lines;
            // The first line of that name, as the window's lookup by name finds it.
            const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string &line) {
                return line.find('=') != std::string::npos &&
                       FilterSet::NamesEqual(FilterSet::NameOf(line), options.FilterName);
            });
            if (found == lines.end())
                return Fail("no filter named \"" + ForStderr(options.FilterName) + "\" in " + ForStderr(file));
            filterName = FilterSet::NameOf(*found);
            filter = FilterSet::ValueForName(lines, filterName);
        } catch (const std::exception &e) {
            return Fail(ForStderr(e.what()));
        }
    } else if (options.HasPattern) {
        filter = options.Pattern;
        filterName = options.Pattern;
    }

    // SA_RESTART: a system call under way when the signal comes (a read of
    // the walk, a write of the output) goes on instead of failing with EINTR.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    TFolderScanner scanner;
    scanner.Threads = options.Threads;
    scanner.StallTimeout = std::chrono::seconds(options.StallTimeout);
    scanner.OneFileSystem = options.OneFileSystem;
    scanner.CollectFiles = {options.Largest, options.Types};
    const bool progress = isatty(STDERR_FILENO);
    TFolderCount count;
    TCountHooks hooks;
    hooks.BeforeSubfolder = [&](std::size_t i) {
        if (g_interrupted)
            scanner.CancelRequested = true;
        if (progress) {
            const std::string shown = TerminalText(count.Rows[i].Path);
            std::fprintf(stderr, "\r\033[K%zu of %zu  ", i + 1, count.Rows.size());
            std::fwrite(shown.data(), 1, shown.size(), stderr);
            std::fflush(stderr);
        }
    };
    hooks.Waiting = [&](std::size_t) {
        if (g_interrupted)
            scanner.CancelRequested = true;
    };
    const TMeasure measure = options.DiskUsage ? TMeasure::DiskUsage : TMeasure::FileSize;
    const TCountTime runTime = SystemNow();
    std::unique_ptr<THistoryWriter> recorder;
    if (!options.NoHistory && options.Scan.empty())
        recorder = StartRecording();
    // The walk hands the history its rows as folders complete: the report
    // keeps no table of every folder, and its write waits on little more
    // than the last rows.
    scanner.KeepTotals = false;
    std::shared_ptr<TCountRowSink> historyRows;
    if (recorder) {
        historyRows = std::make_shared<TCountRowSink>(*recorder, options.Folder, scanner.CacheFilter(filter),
                                                      measure, runTime);
        scanner.Sinks.push_back(historyRows);
    }
    // The duplicate search takes the matching files from the same walk.
    std::shared_ptr<TDuplicateCandidates> candidates;
    if (options.Duplicates) {
        candidates = std::make_shared<TDuplicateCandidates>(options.Folder);
        scanner.Sinks.push_back(candidates);
    }
    // A worker still stuck in a file system must not reach the writer once
    // it is gone, whichever way this ends.
    const TOnExit dropRows{[&historyRows] {
        if (historyRows)
            historyRows->Drop();
    }};
    std::string folder = options.Folder, error;
    if (!options.Scan.empty()) {
        if (options.MaxMemory)
            SetScanMemoryBudget(options.MaxMemory);
        std::vector<std::string> notes;
        const bool read = CountScan(options.Scan, options.Folder, filter, measure, count, folder, error, notes);
        for (const std::string &note : notes)
            std::fprintf(stderr, "dirspan-report: %s\n", ForStderr(note).c_str());
        if (!read)
            return Fail(ForStderr(error));
    } else if (!options.Export.empty()) {
        g_report = options.Quiet ? nullptr : stderr;
        // A write blocked on a full pipe restarts after the signal: Ctrl+C
        // and SIGTERM end the export at once, as they end the report's own
        // writing, with the output left as far as it got.
        g_writing = ExportCanBlock(options.Export) ? 1 : 0;
        if (g_interrupted && g_writing)
            OnInterrupt(SIGINT);
        if (!ExportFolder(options.Folder, options.Export, filter, measure, options.Threads, options.OneFileSystem,
                          std::chrono::seconds(options.StallTimeout), [] { return g_interrupted != 0; }, count,
                          error))
            return Fail(ForStderr(error));
        g_writing = 0;
    } else {
        CountFolder(scanner, options.Folder, true, filter, count, hooks, measure);
    }
    if (g_interrupted)
        count.Cancelled = true;
    if (progress)
        std::fputs("\r\033[K", stderr);
    for (const auto &[path, error] : count.Errors)
        if (error == kNotResponding)
            std::fprintf(stderr, "dirspan-report: '%s' %s\n", ForStderr(path).c_str(), kNotRespondingMark);
        else
            std::fprintf(stderr, "dirspan-report: cannot read '%s': %s\n", ForStderr(path).c_str(),
                         std::strerror(error));
    if (count.ErrorCount > static_cast<std::int64_t>(count.Errors.size()))
        std::fprintf(stderr, "dirspan-report: %lld more folders could not be read\n",
                     static_cast<long long>(count.ErrorCount - static_cast<std::int64_t>(count.Errors.size())));
    for (const std::string &path : count.Changed)
        std::fprintf(stderr, "dirspan-report: '%s' changed during the walk: not counted\n", ForStderr(path).c_str());

    TDuplicateResult duplicates;
    if (candidates && !count.Cancelled) {
        std::string searchError;
        duplicates = ReportDuplicateSearch(
            options.Folder, candidates->Take(), options.Threads, std::chrono::seconds(options.StallTimeout),
            [] { return g_interrupted != 0; }, ForStderr, searchError);
        if (!searchError.empty())
            return Fail(ForStderr(searchError));
        if (duplicates.Cancelled || g_interrupted)
            count.Cancelled = true;
        if (!duplicates.Notes.empty())
            count.ErrorCount += static_cast<std::int64_t>(duplicates.Notes.size());
    }

    std::vector<TBarText> bars = MakeBarTexts(folder, count);
    std::stable_sort(bars.begin(), bars.end(), [](const TBarText &a, const TBarText &b) {
        return BarSortCompareDescending(static_cast<double>(a.Value), static_cast<double>(b.Value)) < 0;
    });

    // The earlier count is read before this one is kept; a count made in
    // the same second is never "earlier".
    // A saved scan may be of another machine: it is neither compared with
    // nor kept in this one's count history.
    TCountComparison comparison;
    if (options.Compare && options.Scan.empty()) {
        TCountTime before = runTime;
        if (!options.CompareDate.empty())
            before = std::min(before, *ParseCompareDate(options.CompareDate) + 1);
        THistoryDatabase history(HistoryFile());
        comparison = CompareWithEarlierCount(history, options.Folder, scanner.CacheFilter(filter), measure, count,
                                             bars, before);
        if (!history.Status().Ok())
            std::fprintf(stderr, "dirspan-report: %s\n", ForStderr(history.Status().Message).c_str());
        else if (!comparison.Found)
            std::fprintf(stderr, "dirspan-report: no earlier count of this folder with this filter to compare with\n");
    }
    auto changeOf = [&](const TBarText &bar) {
        const auto found = comparison.ByBar.find(bar.StringData);
        return found == comparison.ByBar.end() ? TCountChange{} : found->second;
    };

    g_writing = 1;
    if (g_interrupted)
        count.Cancelled = true; // interrupted since the count ended
    const bool fileTable = options.Largest > 0 || options.Types || options.Duplicates;
    auto table = [&](TTableForm form, const std::function<std::string(const std::string &)> &shown) {
        if (options.Duplicates)
            return DuplicatesTable(folder, duplicates, form, shown);
        return options.Types ? FileTypesTable(count.Files.Types, count.Files.Bytes, form, shown)
                             : LargestFilesTable(folder, count.Files.Largest, form, shown);
    };
    // Names reach a terminal escaped, in every form: a person reads them
    // there, and a name must not send it commands. A pipe or a file gets
    // them as the form says, since scripts read them there.
    const bool terminal = g_report && isatty(fileno(g_report));
    if (fileTable && (options.Tsv || options.Null)) {
        const TTableForm form = options.Null ? TTableForm::Null : TTableForm::Tsv;
        std::function<std::string(const std::string &)> shown;
        if (terminal)
            shown = [](const std::string &name) { return TerminalText(name); };
        Write(table(form, shown));
        if (count.Cancelled)
            std::fprintf(stderr, "%s\n", kCancelledLine);
    } else if (options.Tsv || options.Null) {
        // Plain digits whatever the locale; a path never splits its record.
        for (const TBarText &bar : bars) {
            const std::string path = terminal       ? TerminalText(bar.StringData)
                                     : options.Null ? bar.StringData
                                                    : TsvPath(bar.StringData);
            Write(std::to_string(bar.Value) + "\t" + (options.Compare ? ChangeField(changeOf(bar)) + "\t" : "") +
                  path + (options.Null ? '\0' : '\n'));
        }
        if (count.Cancelled)
            std::fprintf(stderr, "%s\n", kCancelledLine);
    } else {
        // Anything but a terminal gets the names as they are.
        auto shown = [terminal](const std::string &name) { return terminal ? TerminalText(name) : name; };
        Write(shown(folder) + "\n");
        // What could not be read is said on standard error and in the exit
        // status; the printed lines stay what scripts already read.
        const TCountTitle title = MakeCountTitle(shown(filterName), count);
        Write(title.Filter + "\n" + title.Total + "\n");
        if (title.Cancelled)
            Write(std::string(kCancelledLine) + "\n");
        if (comparison.Found)
            Write("Compared with the count of " + CountDateText(comparison.Time) + "\n");
        if (fileTable) {
            Write(table(TTableForm::Text, shown));
            bars.clear();
        }
        // The change stands in a column of its own before the bars.
        std::size_t changeWidth = 0;
        if (comparison.Found)
            for (const TBarText &bar : bars)
                changeWidth = std::max(changeWidth, Columns(ChangeColumn(changeOf(bar))) + 2);
        auto changeColumn = [&](const TBarText &bar) {
            const std::string text = comparison.Found ? ChangeColumn(changeOf(bar)) : std::string();
            return changeWidth ? std::string(changeWidth - 2 - Columns(text), ' ') + text + "  " : std::string();
        };
        // The arrows stand in one column, as in the window.
        std::size_t leadWidth = 0;
        for (const TBarText &bar : bars)
            leadWidth = std::max(leadWidth, Columns(bar.Lead));
        // A folder that did not answer is said on its own line too.
        for (const TBarText &bar : bars)
            Write(changeColumn(bar) + std::string(leadWidth - Columns(bar.Lead), ' ') + bar.Lead + shown(bar.Tail) +
                  (bar.Kind == TRowKind::NotResponding ? std::string("  (") + kNotRespondingMark + ")" : "") + "\n");
    }
    FinishOutput();
    // The history's rows are gathered only now that the totals are out: at
    // a memory limit they are what is lost, not the report. Counts that
    // stay on one file system are kept apart from those that cross.
    // A history that cannot be kept is said, but changes nothing else.
    std::optional<std::string> message = RecordCount(historyRows.get(), count);
    if (std::optional<std::string> finished = FinishRecording(std::move(recorder)); !message)
        message = std::move(finished);
    if (message)
        std::fprintf(stderr, "dirspan-report: %s\n", ForStderr(*message).c_str());
    if (count.Cancelled)
        return 1;
    return count.ErrorCount > 0 ? 3 : 0;
}

} // namespace

int RunReport(int argc, char **argv)
{
    // Sizes in the text form follow the user's decimal separator, as the
    // window's do.
    std::setlocale(LC_ALL, "");
    TReportOptions options;
    try {
        options = ParseReportOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &e) {
        return Fail(ForStderr(e.what()) + "\n" + kReportUsage);
    }
    int status;
    try {
        status = Report(options);
    } catch (const TWriteError &e) {
        status = Fail(std::string("write error: ") + std::strerror(e.Errno));
    } catch (const std::bad_alloc &) {
        // A memory limit (ulimit -v) met anywhere else in the run.
        status = Fail("out of memory");
    }
    // A walk worker stuck in a file system that does not answer must not
    // keep the program from ending.
    ExitIfWorkersStuck(status);
    return status;
}
