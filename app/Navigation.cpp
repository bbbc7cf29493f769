// Moving between folders: the tree, the bars, Back and its history menu,
// Explore and Refresh, their keys, the mouse's Back button and folders
// dropped on the window. Handlers change WorkingPath and History, then
// execute an action.
#include "MainWindow.h"

#include "Bar.h"
#include "BarGraph.h"
#include "DisplayText.h"
#include "FolderActions.h"
#include "FolderCheck.h"
#include "FolderPath.h"
#include "FolderShower.h"
#include "RoutineTrail.h"
#include "RunHints.h"
#include "ShellTreeView.h"
#include "WindowHistory.h"
#include "WindowScanCommands.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <utility>

namespace {

// Hands every mouse event of the application to a handler first, which
// keeps it from its widget by returning true.
class TMouseButtonWatch : public QObject {
public:
    using Handler = std::function<bool(QObject *watched, QEvent *event)>;
    TMouseButtonWatch(Handler handler, QObject *parent) : QObject(parent), handler_(std::move(handler))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return handler_(watched, event);
        default:
            return false;
        }
    }

private:
    Handler handler_;
};

} // namespace

void *TfrmDirspan::LooseFilesBarMark()
{
    static char mark;
    return &mark;
}

// Each key lives on the widget whose command it gives, so it is off whenever
// that widget is: Back without history, and all of them during a count, when
// the tool bar is disabled. Their handlers ask the run controller all the
// same: a delete leaves the tool bar on.
void TfrmDirspan::ConnectNavigationKeys()
{
    auto key = [this](const QKeySequence &sequence, QWidget *owner, auto command,
                      Qt::ShortcutContext context = Qt::WindowShortcut) {
        auto *shortcut = new QShortcut(sequence, owner);
        shortcut->setContext(context);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, Guarded(command));
    };
    for (const QKeySequence &back : {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Backspace),
                                     QKeySequence(Qt::Key_Back)})
        key(back, tbtnBack, [this] { tbtnBackClick(); });
    for (const QKeySequence &refresh : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)})
        key(refresh, tbtnRefresh, [this] { tbtnRefreshClick(); });
    key(QKeySequence(Qt::ALT | Qt::Key_Up), ToolBar1, [this] { GoUpToParentFolder(); });
    // Escape cancels for as long as a run goes on, also before its panel
    // with the Cancel button shows.
    cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelKey_->setEnabled(false);
    connect(cancelKey_, &QShortcut::activated, this, Guarded([this] { sbtnCancelClick(); }));
    // The drop-down menus of the focused button, as Alt+Down opens a list.
    for (QToolButton *dropDown : {tbtnBack, tbtnFileFilter})
        for (const QKeySequence &open : {QKeySequence(Qt::ALT | Qt::Key_Down), QKeySequence(Qt::Key_F4)})
            key(open, dropDown, [dropDown] { dropDown->showMenu(); }, Qt::WidgetShortcut);

    // Tab goes from the tree to the bars; the scroll box around them would
    // be a stop that shows no focus.
    ScrollBox1->setFocusPolicy(Qt::NoFocus);

    // The mouse's Back button goes back wherever the pointer is.
    new TMouseButtonWatch([this](QObject *watched, QEvent *event) { return HandleMouseBackAndForward(watched, event); },
                          this);
    setAcceptDrops(true);
}

// Back goes back, as Alt+Left does; Forward goes forward, as Alt+Right does.
// Neither reaches the widget under the pointer, where it would select a tree
// node or press a bar.
bool TfrmDirspan::HandleMouseBackAndForward(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
    if (button != Qt::BackButton && button != Qt::ForwardButton)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    if (type != QEvent::MouseButtonRelease && button == Qt::BackButton && tbtnBack->isEnabled())
        Guarded([this] { tbtnBackClick(); })();
    if (type != QEvent::MouseButtonRelease && button == Qt::ForwardButton)
        Guarded([this] { GoForward(); })();
    return true;
}

void TfrmDirspan::GoUpToParentFolder()
{
    Trail::Set("GoUpToParentFolder");
    if (!Allows(TCommand::Up))
        return;
    const std::string parent = ParentFolderPath(WorkingPath);
    if (parent.empty() || (Scan && !Scan->HasFolder(parent)))
        return;
    actAddWorkingPathToHistory->trigger();
    WorkingPath = parent;
    actFindSizes->trigger();
}

void TfrmDirspan::dragEnterEvent(QDragEnterEvent *event)
{
    if (!Allows(TCommand::Drop))
        return;
    const TDragLook &look = LookAtDrag(event->mimeData(), true);
    if (!look.Folder.empty() || !look.ScanFile.empty())
        event->acceptProposedAction();
}

void TfrmDirspan::dragMoveEvent(QDragMoveEvent *event)
{
    if (!Allows(TCommand::Drop)) {
        event->ignore();
        return;
    }
    const TDragLook &look = LookAtDrag(event->mimeData(), false);
    if (!look.Folder.empty() || !look.ScanFile.empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfrmDirspan::dropEvent(QDropEvent *event)
{
    const TDragLook look = LookAtDrag(event->mimeData(), false);
    dragLook_.reset();
    const std::string folder = look.Folder;
    const std::string scan = folder.empty() ? look.ScanFile : std::string();
    // A drop that was accepted before a run started can still arrive during it.
    if (!Allows(TCommand::Drop) || (folder.empty() && scan.empty())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (!scan.empty()) {
        Guarded([this, scan] { OpenScan(scan); })();
        return;
    }
    // A folder of the disk ends the scan shown.
    Guarded([this, folder] {
        if (Scan)
            ScanCommands->LeaveScan();
        AnalyseDroppedFolder(folder);
    })();
}

void TfrmDirspan::AnalyseDroppedFolder(const std::string &path)
{
    Trail::Set("AnalyseDroppedFolder");
    if (!Allows(TCommand::Drop))
        return;
    actAddWorkingPathToHistory->trigger();
    WorkingPath = path;
    actFindSizes->trigger();
}

void TfrmDirspan::actAddWorkingPathToHistoryExecute()
{
    AddWorkingPathToHistory(false);
}

void TfrmDirspan::AddWorkingPathToHistory(bool keepForward)
{
    Trail::Set("actAddWorkingPathToHistoryExecute");
    if (!WorkingPath.empty())
        History.push_back(WorkingPath);
    if (!keepForward)
        Forward.clear();
    UpdateBackButton();
}

void TfrmDirspan::UpdateBackButton()
{
    tbtnBack->setEnabled(!History.empty());
}

void TfrmDirspan::ShellTreeView1DblClick()
{
    Trail::Set("ShellTreeView1DblClick");
    if (!Allows(TCommand::OpenFolder))
        return;
    const std::string selected = ShellTreeView1->SelectedPath();
    const TFolderCheck look = LookAtFolder(selected);
    if (look == TFolderCheck::Missing)
        return;
    actAddWorkingPathToHistory->trigger();
    WorkingPath = selected;
    if (look == TFolderCheck::NotResponding) {
        // Said at once: the run would look, and wait, again. Expanding the
        // node would only ask for a listing that never comes.
        ShowNotResponding(selected);
        return;
    }
    ShellTreeView1->ExpandSelected();
    actFindSizes->trigger();
}

void TfrmDirspan::BarGraph1BarMouseDown(TBar *Sender, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    Trail::Set("BarGraph1BarMouseDown");
    // The right button asks for the bar's menu, as the Menu key does; the
    // middle one is too easily pressed by a wheel to go anywhere.
    if (button == Qt::RightButton) {
        Actions->ShowBarMenu(*Sender, BarGraph1->mapToGlobal(Sender->Bounds().topLeft() + QPoint(x, y)));
        return;
    }
    if (button != Qt::LeftButton)
        return;
    const bool looseFiles = Sender->Obj() == LooseFilesBarMark();
    if (!Allows(looseFiles ? TCommand::ShowOutside : TCommand::OpenFolder))
        return;
    // Copied: the run started below frees every bar, this one included.
    const std::string data = Sender->StringData();
    // Told by its mark, not by the "*": a relative folder named "*x" has
    // subfolder paths that begin with one.
    if (looseFiles) {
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
    if (!Allows(TCommand::Back))
        return;
    if (!History.empty()) {
        // Forward comes back here, and the focus goes to the way back down.
        const std::string left = WorkingPath;
        Forward.push_back(left);
        WorkingPath = History.back();
        History.pop_back();
        CountWorkingFolder({.FocusAfter = left});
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
    if (!Allows(TCommand::Back) || position < 0 || static_cast<std::size_t>(position) >= History.size())
        return;
    const std::string target = History.at(static_cast<std::size_t>(position));
    // Forward retraces the folders skipped, nearest first.
    Forward.push_back(WorkingPath);
    for (std::size_t i = History.size() - 1; i > static_cast<std::size_t>(position); --i)
        Forward.push_back(History[i]);
    const std::string left = WorkingPath;
    WorkingPath = target;
    History.resize(static_cast<std::size_t>(position));
    UpdateBackButton();
    CountWorkingFolder({.FocusAfter = left});
}

void TfrmDirspan::actExploreExecute()
{
    Trail::Set("actExploreExecute");
    if (WorkingPath.empty() || !Allows(TCommand::ShowOutside))
        return;
    if (Scan) {
        // Its folders are another computer's, or gone: nothing to open.
        auto *message = new QMessageBox(QMessageBox::Information, windowTitle(), tr("This is a saved scan"),
                                        QMessageBox::Ok, this);
        message->setObjectName("SavedScanMessage");
        message->setInformativeText(DisplayText(WorkingPath));
        message->setAttribute(Qt::WA_DeleteOnClose);
        message->open();
        return;
    }
    if (ShowFolder(WorkingPath))
        return;
    // Nothing on the desktop opens folders; without a word the button would
    // seem broken.
    auto *message = new QMessageBox(QMessageBox::Information, windowTitle(),
                                    tr("There is no application to open folders with."), QMessageBox::Ok, this);
    message->setObjectName("NoFileManagerMessage");
    message->setInformativeText(DisplayText(WorkingPath));
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}

void TfrmDirspan::tbtnExploreClick()
{
    Trail::Set("tbtnExploreClick");
    actExplore->trigger();
}

void TfrmDirspan::tbtnRefreshClick()
{
    Trail::Set("tbtnRefreshClick");
    // Before anything is forgotten: a run under way counts with the cache.
    if (!Allows(TCommand::Refresh))
        return;
    const std::string filter = GetActiveFilterString();
    // The bars on screen are the last count of these folders: the run's
    // hints tell the change.
    TRunRequest request;
    if (shown_.Count && shown_.Path == WorkingPath && shown_.Filter == filter && shown_.Measure == Measure && !WorkingPath.empty())
        request.LastCount = shown_.Count->ShownSizes(shown_.HideEmpty);
    Engine.ClearFolderCache(Engine.CacheFilter(filter), Measure);
    CountHistory->CacheCleared(Engine.CacheFilter(filter), Measure);
    CountWorkingFolder(std::move(request));
}
