// Does what the window's analysis run does, without a window: counts the
// folder through CountFolder, then the cached descent into its largest
// subfolder, and reports the walk, the longest stretch the caller's thread
// was not given control back, and the peak memory.
#include "AnalysisCount.h"
#include "FolderScanner.h"
#include "WalkThreads.h"
#include "Wildcard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

const char *const kUsage = "usage: dirspan-bench FOLDER [FILTER_STRING] [--threads N] [--window] [--files N]\n"
                           "       dirspan-bench --matcher\n"
                           "Counts FOLDER as the window's run does and prints the times and the peak memory;\n"
                           "--window paces the workers as the window does (one a core while the processors are busy);\n"
                           "--files N collects the N largest files and the file types as it walks.\n";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Times a pattern that needs a final b against a name without one, so no call can match. The
// result is the program's exit status.
int Matcher()
{
    // The pathological pattern: exhaustive backtracking would never end.
    const std::string name(250, 'a');
    const auto start = Clock::now();
    constexpr int kRounds = 1000;
    int matched = 0;
    for (int i = 0; i < kRounds; ++i)
        matched += MatchStrings(name, "*a*a*a*a*a*a*a*a*a*a*b");
    // Total seconds over 1000 rounds, times 1e6: a run of 1 ms in all prints as 1.00 us per call.
    std::printf("matcher: '*a*a*a*a*a*a*a*a*a*a*b' against 250 'a': %.2f us per call (%d matched)\n",
                Seconds(start) / kRounds * 1e6, matched);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string folder, filter = "*";
    unsigned threads = 0;
    bool window = false;
    std::size_t files = 0;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--matcher")
            return Matcher();
        // With no value after it, the option fails this test and ends up as an unknown option
        // below. Text that is not a number reads as 0, the same as leaving the option out.
        if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--window") {
            window = true;
        } else if (arg == "--files" && i + 1 < argc) {
            files = static_cast<std::size_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg.starts_with("-")) {
            std::fprintf(stderr, "dirspan-bench: unknown option %s\n%s", arg.c_str(), kUsage);
            // The first plain argument is the folder; a later one replaces the filter "*".
            return 2;
        } else if (positional++ == 0) {
            folder = arg;
        } else {
            filter = arg;
        }
    }
    if (folder.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // One scanner serves both counts: its folder cache, filled by the walk, is what the descent is
    // measured on.
    TFolderScanner scanner;
    scanner.Threads = threads;
    if (window)
        scanner.Pacing = EventLoopPacing();
    if (files)
        scanner.CollectFiles = {files, true};
    double longestGap = 0;
    auto lastControl = Clock::now();
    TCountHooks hooks;
    // Both hooks share one function, so the gap runs from one call to the next, whichever hook it
    // comes through. Calls at 0, 5 and 45 ms give a longest gap of 40 ms.
    hooks.BeforeSubfolder = hooks.Waiting = [&](std::size_t) {
        longestGap = std::max(longestGap, Seconds(lastControl));
        lastControl = Clock::now();
    };

    const auto start = Clock::now();
    TFolderCount count;
    CountFolder(scanner, folder, true, filter, count, hooks);
    const double walk = Seconds(start);
    // The descent below is answered by the cache: it collects nothing.
    scanner.CollectFiles = {};
    // The stretch from the last hook call to the end of the count has no call to close it, so it
    // is added here.
    longestGap = std::max(longestGap, Seconds(lastControl));

    // The cached descent into the largest subfolder, as a click on its bar.
    const auto largest = std::max_element(count.Rows.begin(), count.Rows.end(),
                                          [](const TFolderRow &a, const TFolderRow &b) { return a.Total < b.Total; });
    double descent = 0;
    // max_element gives end() when there are no rows; the descent is then skipped and reported as
    // 0.
    if (largest != count.Rows.end()) {
        const auto again = Clock::now();
        TFolderCount inner;
        // Empty hooks keep the descent out of the longest gap, which belongs to the walk alone.
        CountFolder(scanner, largest->Path, true, filter,
                    inner, {});
        descent = Seconds(again);
    }

    // Linux gives ru_maxrss in KiB, so dividing by 1024 makes MiB. It is the peak of the whole
    // process so far, descent included.
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("total %lld bytes; %zu subfolders; %llu folders listed; %zu folders cached\n",
                static_cast<long long>(count.RunningTotal), count.Rows.size(),
                static_cast<unsigned long long>(scanner.FoldersListed()), scanner.FolderCache.size());
    // The list of largest files may be empty even when collecting was asked for, so front() is
    // read only after a check.
    if (files)
        std::printf("collected %zu largest files (largest %lld bytes) and %zu file types of %lld files\n",
                    count.Files.Largest.size(),
                    static_cast<long long>(count.Files.Largest.empty() ? 0 : count.Files.Largest.front().Bytes),
                    count.Files.Types.size(), static_cast<long long>(count.Files.Files));
    std::printf("walk %.3f s; longest wait without control %.1f ms; cached descent %.3f ms; peak memory %.1f MiB\n",
                walk, longestGap * 1e3, descent * 1e3, usage.ru_maxrss / 1024.0);
    return 0;
}
