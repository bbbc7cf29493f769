// The count history's cost: counts FOLDER once, then writes that run's
// rows COUNTS times to a new database in a temporary folder, one day apart,
// as a user counting the folder every day would; prints the time of each
// write and the database's size at the end.
#include "AnalysisCount.h"
#include "CountRows.h"
#include "FolderScanner.h"
#include "HistoryDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

namespace {

const char *const kUsage = "usage: dirspan-history-bench FOLDER [COUNTS]\n"
                           "Writes FOLDER's count COUNTS times (20) to a new count history; prints the\n"
                           "write times and the database's size.\n";

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The processor time of this thread: on a machine shared with other work
// the wall time says more about the others than about the write.
double CpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void PrintTimes(const char *what, std::vector<double> times)
{
    const double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("%s per count: first %.1f ms, median %.1f ms, slowest %.1f ms\n", what, first,
                times[times.size() / 2], times.back());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
        std::fputs(kUsage, argc >= 2 ? stdout : stderr);
        return argc >= 2 ? 0 : 2;
    }
    const std::string folder = argv[1];
    const int counts = argc > 2 ? std::atoi(argv[2]) : 20;

    TFolderScanner scanner;
    TFolderCount count;
    CountFolder(scanner, folder, true, "*", count, {});
    const TCountTime first = 1'760'000'000;
    TCountBatch batch = MakeCountBatch(scanner.FolderCache, folder, "*", TMeasure::FileSize, count, first);
    std::printf("rows per count: %zu\n", batch.Rows.size());

    char place[] = "/tmp/dirspan-history-bench-XXXXXX";
    if (!::mkdtemp(place)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string file = std::string(place) + "/history.sqlite";
    std::vector<double> times, cpuTimes;
    {
        THistoryDatabase db(file);
        for (int i = 0; i < counts; ++i) {
            batch.Time = first + i * 86400;
            // Some folders grow between counts, as they would.
            for (std::size_t r = static_cast<std::size_t>(i); r < batch.Rows.size(); r += 97)
                batch.Rows[r].Total += 4096 * (i + 1);
            const auto start = Clock::now();
            const double cpuStart = CpuMilliseconds();
            const THistoryStatus status = db.Write(batch, batch.Time, {});
            cpuTimes.push_back(CpuMilliseconds() - cpuStart);
            times.push_back(Milliseconds(start));
            if (!status.Ok()) {
                std::fprintf(stderr, "write failed: %s\n", status.Message.c_str());
                return 1;
            }
        }
    }
    PrintTimes("write (wall)", times);
    PrintTimes("write (processor)", cpuTimes);
    std::uintmax_t size = 0;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        std::error_code error;
        const std::uintmax_t part = std::filesystem::file_size(file + suffix, error);
        if (!error)
            size += part;
    }
    std::printf("database after %d counts: %.2f MB (%ju bytes)\n", counts, size / 1e6, size);
    std::filesystem::remove_all(place);
    return 0;
}
