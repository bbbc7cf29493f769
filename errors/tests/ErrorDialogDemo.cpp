// Shows the unexpected-error dialog over a stand-in main window, as a failing
// click would; for looking at the dialog, not a test. Opening addresses is
// replaced by a printout so the demo never starts a browser.
#include "EDirspanError.h"
#include "ErrorReport.h"
#include "RoutineTrail.h"
#include "TDirspanApplication.h"
#include "UrlOpener.h"
#include "Version.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char **argv)
{
    TDirspanApplication app(argc, argv);
    ScopedUrlOpener printer([](const QUrl &url) { std::printf("would open %s\n", qPrintable(url.toString())); });

    QWidget window;
    window.setWindowTitle("Dirspan (v" DIRSPAN_VERSION ")");
    window.setGeometry(569, 190, 632, 486);
    auto *button = new QPushButton("&Refresh", &window);
    button->setGeometry(8, 8, 100, 30);
    QObject::connect(button, &QPushButton::clicked, [] {
        Trail::Set("RefreshForFolder");
        throw EDirspanError("Error setting path: \"/home/user/Pictures/Holiday 2024\"\r\n"
                            "The folder was removed while it was being counted, so its size and the sizes of the folders inside it could not be added up.");
    });
    // What the main window's ApplicationEvents1Exception does.
    ScopedExceptionHandler handler([&window](QObject *, const std::exception &E) { ShowErrorReport(E.what(), &window); });
    window.show();
    QTimer::singleShot(300, button, &QPushButton::click);
    return app.exec();
}
