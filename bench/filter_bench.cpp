// Times a real window (offscreen) opening on a large filter file and closing
// again: the load with the filter menu, a close without edits, and a close
// after one edit while another program has changed the file (the merge).
// Prints the peak memory of the process after each step.
#include "FilterFile.h"
#include "MainWindow.h"
#include "TDirspanApplication.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

// Wall and processor seconds since Start(): the machine may be shared, and
// the processor time is what the work itself costs.
class TStopwatch {
public:
    void Start()
    {
        wall_.start();
        cpu_ = CpuSeconds();
    }
    std::string Text() const
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f s (cpu %.3f s)", wall_.nsecsElapsed() / 1e9, CpuSeconds() - cpu_);
        return text;
    }

private:
    static double CpuSeconds()
    {
        timespec now {};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }
    QElapsedTimer wall_;
    double cpu_ = 0;
};

double PeakMegabytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void WriteLines(const std::string &path, long lines, const char *end)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long i = 0; i < lines; ++i)
        out << "Filter" << i << "=*." << i << end;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TDirspanApplication app(argc, argv);
    const char *const usage = "usage: dirspan-filter-bench [LINES]\n"
                              "Times a window opening on a filter file of LINES lines (1000000) and closing.\n";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc > 2 || (argc == 2 && std::atol(argv[1]) <= 0)) {
        std::fputs(usage, stderr);
        return 2;
    }
    const long lines = argc == 2 ? std::atol(argv[1]) : 1000000;
    std::string folder = std::filesystem::temp_directory_path() / "dirspan-filter-bench-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("dirspan-filter-bench: mkdtemp");
        return 1;
    }
    const std::string file = FilterSet::FilterFilePath(folder);
    WriteLines(file, lines, "\r\n");

    TStopwatch clock;
    clock.Start();
    const std::size_t read = FilterSet::LoadFilterFile(file).size();
    std::printf("file read %ld lines %s, peak %.0f MB\n", static_cast<long>(read), clock.Text().c_str(),
                PeakMegabytes());

    TfrmDirspan::TOptions options;
    options.FilterFolder = folder;
    {
        clock.Start();
        TfrmDirspan w(options);
        w.show();
        QCoreApplication::processEvents();
        std::printf("window open %s, peak %.0f MB\n", clock.Text().c_str(), PeakMegabytes());
        clock.Start();
        w.close();
        std::printf("close without edits %s\n", clock.Text().c_str());
    }
    {
        TfrmDirspan w(options);
        w.show();
        QCoreApplication::processEvents();
        w.Filters.front() += ";*.edited";
        // Another program's change since the window loaded the file.
        std::ofstream(file, std::ios::binary | std::ios::app) << "Outside=*.out\r\n";
        clock.Start();
        w.close();
        std::printf("close after an edit, file changed outside %s, peak %.0f MB\n", clock.Text().c_str(),
                    PeakMegabytes());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
