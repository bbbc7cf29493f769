// Moving between folders: the tree, the bars, Back and its history menu,
// Explore and Refresh. Handlers change WorkingPath and History, then execute
// an action.
#include "MainWindow.h"

#include "Bar.h"
#include "DisplayText.h"
#include "FolderListing.h"
#include "RoutineTrail.h"
#include "ShellTreeView.h"
#include "UrlOpener.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

namespace {

// A file URL made from the path's bytes, so that a folder whose name is not
// valid UTF-8 still opens.
QUrl FolderUrl(const std::string &path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace

void TfrmDirspan::actAddWorkingPathToHistoryExecute()
{
    Trail::Set("actAddWorkingPathToHistoryExecute");
    if (!WorkingPath.empty())
        History.push_back(WorkingPath);
    UpdateBackButton();
}

void TfrmDirspan::UpdateBackButton()
{
    tbtnBack->setEnabled(!History.empty());
}

void TfrmDirspan::ShellTreeView1DblClick()
{
    Trail::Set("ShellTreeView1DblClick");
    if (!FolderExists(ShellTreeView1->SelectedPath()))
        return;
    actAddWorkingPathToHistory->trigger();
    WorkingPath = ShellTreeView1->SelectedPath();
    ShellTreeView1->ExpandSelected();
    actFindSizes->trigger();
}

void TfrmDirspan::BarGraph1BarMouseDown(TBar *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    Trail::Set("BarGraph1BarMouseDown");
    // Copied: the run started below frees every bar, this one included.
    const std::string data = Sender->StringData();
    if (!data.empty() && data.front() == '*') {
        WorkingPath = data.substr(1);
        actExplore->trigger();
        return;
    }
    actAddWorkingPathToHistory->trigger();
    WorkingPath = data;
    actFindSizes->trigger();
}

void TfrmDirspan::tbtnBackClick()
{
    Trail::Set("tbtnBackClick");
    if (!History.empty()) {
        WorkingPath = History.back();
        History.pop_back();
        actFindSizes->trigger();
    }
    UpdateBackButton();
}

void TfrmDirspan::pmnuHistoryPopup()
{
    Trail::Set("pmnuHistoryPopup");
    pmnuHistory->clear();
    for (std::size_t i = 0; i < History.size(); ++i) {
        QString caption = DisplayText(History[i]);
        caption.replace('&', "&&"); // a path's "&" is no access key
        QAction *item = pmnuHistory->addAction(caption);
        connect(item, &QAction::triggered, this, Guarded([this, i] { BackHistoryClick(static_cast<int>(i)); }));
    }
}

void TfrmDirspan::BackHistoryClick(int position)
{
    Trail::Set("BackHistoryClick");
    WorkingPath = History.at(static_cast<std::size_t>(position));
    History.resize(static_cast<std::size_t>(position));
    UpdateBackButton();
    actFindSizes->trigger();
}

void TfrmDirspan::actExploreExecute()
{
    Trail::Set("actExploreExecute");
    if (WorkingPath.empty())
        return;
    OpenUrl(FolderUrl(WorkingPath));
}

void TfrmDirspan::tbtnExploreClick()
{
    Trail::Set("tbtnExploreClick");
    actExplore->trigger();
}

void TfrmDirspan::tbtnRefreshClick()
{
    Trail::Set("tbtnRefreshClick");
    const std::string filter = GetActiveFilterString();
    Engine.ClearFolderCache(filter);
    actFindSizes->trigger();
}
