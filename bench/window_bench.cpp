// Times a real window's analysis run on the offscreen platform: the walk as
// the user gets it, with events handled during the walk, then the cached
// descent into the largest subfolder, the Size on Disk toggle between two
// cached measures, then how soon Cancel takes effect and the longest the
// window goes without handling its events.
#include "Bar.h"
#include "BarGraph.h"
#include "BenchWindow.h"
#include "MainWindow.h"
#include "TDirspanApplication.h"
#include "WindowHistory.h"

#include <QAction>
#include <QMenu>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TDirspanApplication app(argc, argv);
    if (const int status = CheckOnePathArgument(argc, argv,
                                                "usage: dirspan-window-bench FOLDER\n"
                                                "Times a real window's run on FOLDER, its cached descent and its "
                                                "Cancel.\n");
        status >= 0)
        return status;
    const std::string folder = argv[1];
    const TfrmDirspan::TOptions options = BenchWindowOptions("dirspan-window-bench");
    TfrmDirspan w(options);
    // DIRSPAN_BENCH_HISTORY=0: the run without keeping its count.
    if (const char *history = std::getenv("DIRSPAN_BENCH_HISTORY"))
        w.CountHistory->SetRecording(std::strcmp(history, "0") != 0);
    // DIRSPAN_BENCH_THREADS: a thread count other than the window's own.
    if (const char *threads = std::getenv("DIRSPAN_BENCH_THREADS")) {
        w.Engine.Threads = static_cast<unsigned>(std::atoi(threads));
    }
    // DIRSPAN_BENCH_PACING=NICENESS:BUSY: the workers' pacing other than the
    // window's own (BUSY 0: every thread at once).
    if (const char *pacing = std::getenv("DIRSPAN_BENCH_PACING")) {
        w.Engine.Pacing.Niceness = std::atoi(pacing);
        if (const char *busy = std::strchr(pacing, ':'))
            w.Engine.Pacing.BusyWorkers = static_cast<unsigned>(std::atoi(busy + 1));
    }
    w.show();
    QCoreApplication::processEvents();

    // The longest stretch without event handling, seen by a 1 ms timer.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    // And from the start until the last bar has come, which the bars that
    // come between events after the count take part in.
    qint64 longestGapToLastBar = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // Only while the run counts (its title holds just the path): building
    // the bars afterwards is no wait on the disk.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        longestGapToLastBar = std::max(longestGapToLastBar, gap);
        if (w.BarGraph1->Title().size() == 1)
            longestGap = std::max(longestGap, gap);
    });

    QElapsedTimer clock;
    w.WorkingPath = folder;
    sinceTick.start();
    ticker.start();
    clock.start();
    w.actFindSizes->trigger();
    const double run = clock.nsecsElapsed() / 1e9;
    while (w.BarGraph1->PendingBars() > 0)
        QCoreApplication::processEvents();
    const double lastBar = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    w.BarGraph1->LayoutBars();

    // A press on the largest subfolder's bar: answered from the cache.
    double descent = -1;
    for (TBar *bar : w.BarGraph1->Bars()) {
        if (bar->StringData().empty() || bar->StringData()[0] == '*')
            continue;
        clock.restart();
        w.BarGraph1->OnBarMouseDown(bar, Qt::LeftButton, {}, 1, 1);
        descent = clock.nsecsElapsed() / 1e6;
        break;
    }

    // DIRSPAN_BENCH_TOGGLE=1: the Size on Disk toggle once both measures are
    // cached. The first toggle counts the other measure, the next two are
    // answered from the cache; the slower of those is the figure. Off by
    // default, as the second measure's cache raises the peak memory.
    const char *timeToggle = std::getenv("DIRSPAN_BENCH_TOGGLE");
    const bool toggling = timeToggle && std::strcmp(timeToggle, "0") != 0;
    const auto toggleSizeOnDisk = [&] {
        emit w.pmnuFilters->aboutToShow();
        auto *sizeOnDisk = w.pmnuFilters->findChild<QAction *>("actSizeOnDisk");
        clock.restart();
        if (sizeOnDisk)
            sizeOnDisk->trigger();
        return sizeOnDisk ? clock.nsecsElapsed() / 1e6 : -1.0;
    };
    double toggle = -1;
    if (toggling) {
        w.WorkingPath = folder;
        w.actFindSizes->trigger();
        toggleSizeOnDisk();
        toggle = std::max(toggleSizeOnDisk(), toggleSizeOnDisk());
    }

    // Cancel a quarter into a fresh walk: how long until the run returns.
    w.Engine.ClearFolderCache();
    w.WorkingPath = folder;
    qint64 clickedAt = 0;
    clock.restart();
    QTimer::singleShot(static_cast<int>(run * 250), [&] {
        clickedAt = clock.nsecsElapsed();
        w.sbtnCancel->click();
    });
    w.actFindSizes->trigger();
    const double cancelMs = clickedAt ? (clock.nsecsElapsed() - clickedAt) / 1e6 : -1;

    std::printf("last bar after %.3f s, longest gap until then %lld ms\n", lastBar,
                static_cast<long long>(longestGapToLastBar));
    std::printf("window run %.3f s; cached descent %.2f ms; Size on Disk toggle, both cached, %.2f ms; "
                "cancel took effect after %.1f ms; longest gap between handled events while counting %lld ms\n",
                run, descent, toggle, cancelMs, static_cast<long long>(longestGap));
    std::filesystem::remove_all(options.FilterFolder);
    return 0;
}
