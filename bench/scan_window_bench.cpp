// Times a real window over a saved scan on the offscreen platform: opening
// it (read, then the root counted and drawn), counting the root again under
// a filter, a descent into the largest subfolder and the way back (answered
// by the scan's earlier count), and the longest the window goes without
// handling its events meanwhile.
#include "Bar.h"
#include "BarGraph.h"
#include "BenchWindow.h"
#include "MainWindow.h"
#include "TDirspanApplication.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TDirspanApplication app(argc, argv);
    if (const int status = CheckOnePathArgument(argc, argv,
                                                "usage: dirspan-scan-window-bench SCAN\n"
                                                "Times a real window opening the saved scan SCAN and moving "
                                                "through it.\n");
        status >= 0)
        return status;
    const std::string scan = argv[1];
    const TfrmDirspan::TOptions options = BenchWindowOptions("dirspan-scan-window-bench");
    std::ofstream(options.FilterFolder + "/DirspanFilters.txt") << "Libraries=*.so;*.so.*;*.a\r\n";
    TfrmDirspan w(options);
    w.show();
    QCoreApplication::processEvents();

    // The longest stretch without event handling, seen by a 1 ms timer.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();

    QElapsedTimer clock;
    clock.start();
    w.OpenScan(scan);
    const double open = clock.nsecsElapsed() / 1e9;
    if (!w.Scan) {
        std::fprintf(stderr, "dirspan-scan-window-bench: %s could not be opened\n", scan.c_str());
        return 1;
    }
    const std::size_t entries = w.Scan->Tree().Size();

    clock.restart();
    w.ActiveFilterIndex = 1;
    w.actFindSizes->trigger();
    const double filtered = clock.nsecsElapsed() / 1e9;
    w.ActiveFilterIndex = 0;
    w.actFindSizes->trigger();
    w.BarGraph1->LayoutBars();

    double descent = -1, back = -1;
    for (TBar *bar : w.BarGraph1->Bars()) {
        if (bar->Obj() == TfrmDirspan::LooseFilesBarMark())
            continue;
        clock.restart();
        w.BarGraph1->OnBarMouseDown(bar, Qt::LeftButton, {}, 1, 1);
        descent = clock.nsecsElapsed() / 1e6;
        clock.restart();
        w.WorkingPath = w.History.back();
        w.History.pop_back();
        w.actFindSizes->trigger();
        back = clock.nsecsElapsed() / 1e6;
        break;
    }
    ticker.stop();

    std::printf("%zu entries: opened and shown %.3f s; root under a filter %.3f s; descent to the largest "
                "folder %.1f ms; back to the root %.2f ms; longest gap between handled events %lld ms\n",
                entries, open, filtered, descent, back, static_cast<long long>(longestGap));
    std::filesystem::remove_all(options.FilterFolder);
    return 0;
}
