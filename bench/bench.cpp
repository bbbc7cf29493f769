// Does what the window's analysis run does, without a window: lists the
// subfolders, totals the loose files and walks each subfolder through the
// folder cache, with a dispatch hook that only counts its calls.
#include "FolderScanner.h"
#include "Wildcard.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [FILTER_STRING]\n       %s --matcher\n", argv[0], argv[0]);
        return 2;
    }
    const std::string arg = argv[1];
    if (arg == "--matcher") {
        // The pathological pattern: exhaustive backtracking would never end.
        const std::string name(250, 'a');
        const auto start = std::chrono::steady_clock::now();
        constexpr int kRounds = 1000;
        int matched = 0;
        for (int i = 0; i < kRounds; ++i)
            matched += MatchStrings(name, "*a*a*a*a*a*a*a*a*a*a*b");
        std::printf("matcher: '*a*a*a*a*a*a*a*a*a*a*b' against 250 'a': %.2f us per call (%d matched)\n",
                    Seconds(start) / kRounds * 1e6, matched);
        return 0;
    }
    const std::string filter = argc > 2 ? argv[2] : "*";
    TFolderScanner scanner;
    long long dispatched = 0;
    scanner.ProcessMessages = [&] { ++dispatched; };

    const auto start = std::chrono::steady_clock::now();
    std::int64_t looseCount = 0;
    Size total = scanner.GetTotalFileSize(arg, filter, looseCount);
    const std::vector<std::string> folders = scanner.GetFolders(arg);
    for (const std::string &folder : folders)
        total += scanner.GetDirspan(folder, true, filter);
    const double walk = Seconds(start);

    // The cached descent into the largest subfolder, as a click on its bar.
    const auto again = std::chrono::steady_clock::now();
    for (const std::string &folder : scanner.GetFolders(folders.empty() ? arg : folders.front()))
        scanner.GetDirspan(folder, true, filter);
    const double descent = Seconds(again);

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("total %lld bytes; %zu subfolders; %lld entries dispatched; %zu folders cached\n",
                static_cast<long long>(total), folders.size(), dispatched, scanner.FolderCache.size());
    std::printf("walk %.3f s; cached descent %.3f ms; peak memory %.1f MiB\n", walk, descent * 1e3,
                usage.ru_maxrss / 1024.0);
    return 0;
}
