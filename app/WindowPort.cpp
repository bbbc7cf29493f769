// The window's side of what the folder actions, the pages and the saved
// scans ask of it (WindowPort.h).
#include "MainWindow.h"

#include "Bar.h"
#include "FolderActions.h"
#include "FolderCheck.h"

#include <QAction>
#include <QFrame>
#include <QVBoxLayout>

void TfrmDirspan::PlaceNote(QWidget *note)
{
    // Between the graph and the status panel.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        column->insertWidget(column->indexOf(panStatus), note);
}

bool TfrmDirspan::IsLooseFilesBar(const TBar &bar) const
{
    return bar.Obj() == LooseFilesBarMark();
}

void TfrmDirspan::ChooseFilter(int position)
{
    FilterClick(position);
}

void TfrmDirspan::OpenFolder(const std::string &path, TFolderCheck look)
{
    actAddWorkingPathToHistory->trigger();
    WorkingPath = path;
    // Said at once: the run would look, and wait, again.
    if (look == TFolderCheck::NotResponding)
        ShowNotResponding(path);
    else
        actFindSizes->trigger();
}

const TActPlaces &TfrmDirspan::ActPlaces() const
{
    return Actions->Places;
}
