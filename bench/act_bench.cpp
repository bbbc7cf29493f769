// Times what the user waits for after Move to Trash: from the action to the
// bars shown again, on a real window (offscreen), with the largest subfolder
// of the analysed folder moved to a trash on the same file system and put
// back by Undo each round. Also times the Undo, and a trash one level down.
#include "Bar.h"
#include "BarGraph.h"
#include "FolderActions.h"
#include "MainWindow.h"
#include "TDirspanApplication.h"

#include <QAction>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? -1 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The largest subfolder's bar; the bars are sorted largest first.
const TBar *LargestFolderBar(TfrmDirspan &w)
{
    for (const TBar *bar : w.BarGraph1->Bars())
        if (bar->Obj() != TfrmDirspan::LooseFilesBarMark())
            return bar;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TDirspanApplication app(argc, argv);
    const char *const usage = "usage: dirspan-act-bench FOLDER [ROUNDS]\n"
                              "Times Move to Trash to the updated bars, and Undo, on FOLDER's largest subfolder.\n"
                              "The trash is made beside FOLDER and removed after; FOLDER is left as it was.\n";
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).lexically_normal().string();
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    // The trash must share the folder's file system, or the move would be refused.
    const std::string home = folder + ".act-bench-home";
    std::filesystem::create_directories(home + "/.local/share");
    TfrmDirspan::TOptions options;
    options.FilterFolder = home;
    TfrmDirspan w(options);
    w.Actions->Places.Home = home;
    w.Actions->Places.DataHome = home + "/.local/share";
    w.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    w.WorkingPath = folder;
    clock.start();
    w.actFindSizes->trigger();
    const double firstRun = clock.nsecsElapsed() / 1e9;

    std::vector<double> trashMs, undoMs, innerMs;
    std::size_t bars = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const bool inner : {false, true}) {
            w.WorkingPath = folder;
            w.actFindSizes->trigger();
            if (inner) {
                // One level down: the view is the largest subfolder.
                w.WorkingPath = LargestFolderBar(w)->StringData();
                w.actFindSizes->trigger();
            }
            const TBar *largest = LargestFolderBar(w);
            if (!largest) {
                std::fputs("dirspan-act-bench: the folder has no subfolder\n", stderr);
                return 1;
            }
            TFolderActions::TTarget target;
            target.Path = largest->StringData();
            target.Captured = CaptureFolderIdentity(target.Path, target.Identity, target.CaptureWhy);
            clock.restart();
            w.Actions->MoveToTrash(target);
            const double ms = clock.nsecsElapsed() / 1e6;
            if (std::filesystem::exists(target.Path)) {
                std::fprintf(stderr, "dirspan-act-bench: %s was not moved to the trash\n", target.Path.c_str());
                return 1;
            }
            (inner ? innerMs : trashMs).push_back(ms);
            bars = w.BarGraph1->Bars().Count();
            clock.restart();
            w.Actions->UndoTrash();
            if (!inner)
                undoMs.push_back(clock.nsecsElapsed() / 1e6);
            if (!std::filesystem::exists(target.Path)) {
                std::fprintf(stderr, "dirspan-act-bench: %s did not come back\n", target.Path.c_str());
                return 1;
            }
        }
    }
    std::printf("first run %.3f s; Move to Trash to updated bars (%zu bars) median %.1f ms, one level down "
                "%.1f ms; Undo to updated bars %.1f ms (%d rounds)\n",
                firstRun, bars, Median(trashMs), Median(innerMs), Median(undoMs), rounds);
    std::filesystem::remove_all(home);
    return 0;
}
