/*
 * Walks a folder with a scanner's workers and feeds what they tell to the caller's sinks.
 * ExportScan gives the scanner a shared TScanExportSink; the hooks of CountFolder call WriteReady
 * to pass on what is ready, and a loop after the count feeds the rest. A stop or an exception met
 * during the count sets CancelRequested, and is acted on once CountFolder has returned.
 */
#include "ScanExport.h"

#include "FolderListing.h"
#include "FolderScanner.h"
#include "OnExit.h"

#include <cerrno>
#include <exception>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Feeds two sinks the same entries.
class TBoth : public TScanSink {
public:
    TBoth(TScanSink &first, TScanSink &second) : first_(first), second_(second) {}
    void BeginFolder(const TScanEntry &folder) override
    {
        first_.BeginFolder(folder);
        second_.BeginFolder(folder);
    }
    void File(const TScanEntry &file) override
    {
        first_.File(file);
        second_.File(file);
    }
    void EndFolder() override
    {
        first_.EndFolder();
        second_.EndFolder();
    }

private:
    // Not owned: both must outlive this object. If the first throws, the second does not get that
    // entry.
    TScanSink &first_;
    TScanSink &second_;
};

// How long the end of a walk waits for a folder a worker still tells: one
// whose parent was given up just after it was told whole.
constexpr std::chrono::seconds kLastTold{2};

} // namespace

// Works on the text alone. With /home as the current folder, "photos/" gives "/home/photos" and an
// empty name gives "/home"; "/" stays as it is.
std::string ScanRootName(const std::string &folder)
{
    std::string name = folder;
    if (name.empty() || name.front() != '/') {
        std::vector<char> cwd(4096);
        // ERANGE means the buffer was too short: it doubles, from 4096 to 8192 and so on, until
        // the path fits.
        while (!::getcwd(cwd.data(), cwd.size())) {
            if (errno != ERANGE)
                throw std::system_error(errno, std::generic_category(), "cannot find the current folder");
            cwd.resize(cwd.size() * 2);
        }
        std::string base = cwd.data();
        if (base.back() != '/')
            base += '/';
        name = base + name;
    }
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name;
}

bool ExportScan(const std::string &folder, TScanSink &out, TScanSink *second, const TScanExportOptions &options,
                TFolderCount *count)
{
    struct stat st;
    if (!StatAnyLength(folder.c_str(), st, true))
        throw std::system_error(errno, std::generic_category(), folder);
    if (!S_ISDIR(st.st_mode))
        throw std::system_error(ENOTDIR, std::generic_category(), folder);

    const auto sink = std::make_shared<TScanExportSink>(ScanRootName(folder), options.MemoryBudget);
    // A worker stuck in a file system may tell the sink later: it drops it.
    const TOnExit close{[&sink] { sink->Close(); }};
    // Without a second sink, out fills both places just to have a valid reference; target then
    // goes straight to out.
    TBoth both(out, second ? *second : out);
    TScanSink &target = second ? static_cast<TScanSink &>(both) : out;

    TFolderScanner scanner;
    scanner.Threads = options.Threads;
    scanner.OneFileSystem = options.OneFileSystem;
    scanner.StallTimeout = options.StallTimeout;
    scanner.KeepTotals = false;
    scanner.Sinks.push_back(sink);

    bool stopped = false;
    std::exception_ptr failure;
    // The caller feeds the scan while it waits for the walk.
    const auto write = [&] {
        // Once stopped or failed, later hook calls feed the sinks nothing more while the walk
        // winds down.
        if (stopped || failure)
            return;
        try {
            if (sink->WriteReady(target, options.ShouldStop) == TScanExportSink::TProgress::Stopped) {
                stopped = true;
                scanner.CancelRequested = true;
            }
        } catch (...) {
            // Held here instead of passing through CountFolder, and thrown again after it returns.
            failure = std::current_exception();
            scanner.CancelRequested = true;
        }
    };
    TCountHooks hooks;
    hooks.Listed = write;
    hooks.BeforeSubfolder = [&](std::size_t) { write(); };
    hooks.Waiting = [&](std::size_t) { write(); };
    TFolderCount own;
    TFolderCount &counted = count ? *count : own;
    CountFolder(scanner, folder, false, options.Filter, counted, hooks, options.Measure);

    if (!stopped && !failure && !counted.Cancelled) {
        // Every folder has been told by now, but perhaps one.
        const auto until = std::chrono::steady_clock::now() + kLastTold;
        // Goes on only while the sink is waiting for a folder; past the deadline it throws, so
        // that a scan with a gap is not returned as a whole one.
        for (;;) {
            const TScanExportSink::TProgress progress = sink->WriteReady(target, options.ShouldStop);
            if (progress == TScanExportSink::TProgress::Stopped)
                stopped = true;
            if (progress != TScanExportSink::TProgress::Waiting)
                break;
            if (std::chrono::steady_clock::now() > until)
                throw std::system_error(EIO, std::generic_category(), "a folder of the walk was never told");
            std::this_thread::sleep_for(TFolderScanner::WaitSlice);
        }
    }
    // Comes before the check for a stop: a failure cancels the walk too, and would otherwise look
    // like a plain stop.
    if (failure)
        std::rethrow_exception(failure);
    if (stopped || counted.Cancelled) {
        // A stop in the last loop comes after the count has finished, so the mark is set here to
        // agree with the false returned.
        counted.Cancelled = true;
        return false;
    }
    return true;
}
