// Times the Files page of a real window on the offscreen platform: how long
// after a run's end its largest files are on the page, with the first rows
// and with all the rows a run keeps, and the window's peak memory.
#include "BenchWindow.h"
#include "FilesPage.h"
#include "MainWindow.h"
#include "TDirspanApplication.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TDirspanApplication app(argc, argv);
    if (const int status = CheckOnePathArgument(argc, argv,
                                                "usage: dirspan-files-page-bench FOLDER\n"
                                                "Times a real window's Files page after a run on FOLDER.\n");
        status >= 0)
        return status;
    TfrmDirspan w(BenchWindowOptions("dirspan-files-page-bench"));
    w.show();
    w.FilesPage->Pages->setCurrentIndex(TFilesPage::FilesPageIndex);
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    w.WorkingPath = argv[1];
    w.actFindSizes->trigger();
    const qint64 run = timer.elapsed();
    QCoreApplication::processEvents();
    const qint64 shown = timer.elapsed();

    // All the rows a run keeps, as Show more gives them.
    qint64 all = 0;
    while (w.FilesPage->btnShowMore->isEnabled()) {
        timer.restart();
        w.FilesPage->ShowMore();
        QCoreApplication::processEvents();
        all = timer.elapsed(); // the last: every row
    }

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("run %lld ms (the page filled at its end); first rows painted %lld ms after; "
                "all %d rows on the page in %lld ms; peak memory %.1f MiB\n",
                static_cast<long long>(run), static_cast<long long>(shown - run), w.FilesPage->FileRows->rowCount(),
                static_cast<long long>(all), usage.ru_maxrss / 1024.0);
    return 0;
}
