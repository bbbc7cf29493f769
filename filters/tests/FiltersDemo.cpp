// Shows the filter menu on a tool button and the filter editor with a few
// filters, to look at. With an argument, saves pictures of both there
// (file names editor.png and menu.png) and quits.
#include "EditFileFilters.h"
#include "FilterMenu.h"
#include "ValueListEditor.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString shots = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    FilterSet::FilterLines filters = {"Images=*.jpg;*.gif;*.png", "Music=*.mp3;*.ogg",
                                      "Rock & Roll=*.flac"};
    // The handler below overwrites this through a reference, so later rebuilds pass on the last
    // position clicked.
    int active = 3;

    QMainWindow window;
    window.resize(640, 400);
    auto *toolBar = window.addToolBar("Tools");
    auto *pmnuFilters = new QMenu(&window);
    auto *tbtnFileFilter = new QToolButton(&window);
    tbtnFileFilter->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnFileFilter->setMenu(pmnuFilters);
    toolBar->addWidget(tbtnFileFilter);

    // Declared as a std::function and not with auto, because the body passes onClick itself on to
    // the rebuilt menu. It captures by reference, which holds because the captured locals outlive
    // both exec() calls in main.
    std::function<void(int)> onClick = [&](int position) {
        active = position;
        FilterMenu::Rebuild(*pmnuFilters, *tbtnFileFilter, filters, active, onClick);
    };
    FilterMenu::Rebuild(*pmnuFilters, *tbtnFileFilter, filters, active, onClick);
    window.show();

    TfrmEditFileFilters dialog(&window);
    dialog.ValueListEditor1->SetStrings(filters);

    if (!shots.isEmpty()) {
        // Shown with show() and not exec(), which would block here before the pictures are taken.
        dialog.show();
        // A zero timer fires once app.exec() runs, so the pictures are taken from inside the event
        // loop.
        QTimer::singleShot(0, [&] {
            dialog.grab().save(QDir(shots).filePath("editor.png"));
            // popup() returns at once, so the next line can grab the open menu.
            pmnuFilters->popup(window.mapToGlobal(QPoint(0, 40)));
            pmnuFilters->grab().save(QDir(shots).filePath("menu.png"));
            window.grab().save(QDir(shots).filePath("window.png"));
            app.quit();
        });
        return app.exec();
    }
    QTimer::singleShot(0, [&] {
        // exec() runs its own nested event loop over the main window. Any result but OK leaves the
        // filters and the menu as they were.
        if (dialog.exec() == TfrmEditFileFilters::ModalResultOk) {
            filters = dialog.ValueListEditor1->Strings();
            FilterMenu::Rebuild(*pmnuFilters, *tbtnFileFilter, filters, active, onClick);
        }
    });
    return app.exec();
}
