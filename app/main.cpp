#include "FilterLocation.h"
#include "MainWindow.h"
#include "StuckExit.h"
#include "TDirspanApplication.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "Version.h"
#include "WalkPool.h"
#include "WindowSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kUsage =
    "Usage: dirspan [--reset-settings] [FOLDER | SCAN]\n"
    "Shows where the disk space goes: pick a folder in the folder tree on the\n"
    "left, and Dirspan draws one bar per subfolder, largest first.\n"
    "\n"
    "  FOLDER            analyse this folder as soon as the window is open;\n"
    "                    without one, the folder of last time is analysed\n"
    "  SCAN              open this saved scan (ncdu's JSON export format, as\n"
    "                    ncdu -o, gdu -o and dirspan-report --export write it)\n"
    "  --reset-settings  forget the window's size and place, the filter, Size on\n"
    "                    Disk, the last folder and the recent folders\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform or -style, are understood as well.\n"
    "\n"
    "The named file filters are kept in DirspanFilters.txt: beside the program\n"
    "when it runs from a folder the user can write and is not installed,\n"
    "otherwise in $XDG_CONFIG_HOME/dirspan/ (by default ~/.config/dirspan/).\n"
    "The window's own settings are kept in $XDG_CONFIG_HOME/dirspan/dirspan.conf.\n";

void PrintUsage()
{
    std::fputs(kUsage, stdout);
    try {
        const std::string file = FilterSet::FindFilterPlace().File;
        std::printf("This user's filter file: %s\n", file.c_str());
    } catch (const std::exception &) {
        // The place is a courtesy here; the window reports the failure.
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before Qt starts, so that they need no display.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("dirspan " DIRSPAN_VERSION);
        return 0;
    }

    TDirspanApplication app(argc, argv);
    QApplication::setApplicationName("Dirspan");
    QApplication::setApplicationVersion(DIRSPAN_VERSION);
    // Lets the desktop match the window to the installed desktop entry.
    QGuiApplication::setDesktopFileName("org.dirspan.Dirspan");
    // Qt has taken its own options out of argv by now; the rest are ours,
    // kept as bytes.
    // The window speaks the user's language where there is a translation;
    // dirspan-report and the error report stay English.
    const TTranslations translations(QLocale(), TranslationsFolder());
    TfrmDirspan::TOptions options;
    options.Arguments.assign(argv + 1, argv + argc);
    options.SettingsFile = TWindowSettings::DefaultFile();
    const auto reset = std::find(options.Arguments.begin(), options.Arguments.end(), "--reset-settings");
    if (reset != options.Arguments.end()) {
        options.Arguments.erase(reset);
        TWindowSettings settings(options.SettingsFile);
        if (!settings.Reset())
            std::fprintf(stderr, "dirspan: the settings file %s %s.\n", settings.File().c_str(),
                         settings.Problem().c_str());
    }
    int status;
    {
        TfrmDirspan frmDirspan(options);
        frmDirspan.show();
        // Logout and shutdown close the window as the user would, so the
        // filter list and the window's settings are saved.
        TTerminationSignals endOfSession([&frmDirspan](int) { CloseWindowForSignal(frmDirspan); });
        status = app.exec();
    }
    // A walk worker stuck in a file system that does not answer would keep
    // the process alive, or touch what the exit frees: end at once.
    ExitIfWorkersStuck(status);
    return status;
}
