// The context menu of folders and bars, and what its items do: analyse,
// open in the file manager or a terminal, copy the path, move to the trash
// (with Undo) and delete permanently.
#include "FolderActions.h"

#include "AnswerWithin.h"
#include "Bar.h"
#include "BarGraph.h"
#include "DisplayText.h"
#include "FolderActionTexts.h"
#include "FolderCheck.h"
#include "FolderPath.h"
#include "FolderShower.h"
#include "FolderUrl.h"
#include "WindowPort.h"
#include "RoutineTrail.h"
#include "RunsAsRoot.h"
#include "ScanSession.h"
#include "ShellTreeModel.h"
#include "ShellTreeView.h"
#include "SizeText.h"
#include "TDirspanApplication.h"
#include "TerminalLauncher.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace FolderActionTexts;

namespace {

// The answer to one request for a folder's identity: Identity counts only when Captured is true,
// and otherwise Why holds the reason to show the user.
struct TCapture {
    bool Captured = false;
    TFolderIdentity Identity;
    std::string Why;
};

// The folder's identity, asked for no longer than the stall limit: a folder
// that does not answer is one to leave alone, not one to wait for.
TCapture CaptureWithin(const std::string &path, std::chrono::milliseconds limit)
{
    // The lambda owns a copy of the path and builds its own result, so it refers to nothing on
    // this call's stack should it still be waiting for the disk after the limit.
    const std::optional<TCapture> captured = AnswerWithin<TCapture>(limit, [path] {
        TCapture c;
        c.Captured = CaptureFolderIdentity(path, c.Identity, c.Why);
        return c;
    });
    // A refusal is an answer too and is passed on with its own reason; only silence goes on to the
    // lines below.
    if (captured)
        return *captured;
    // Captured stays false here, so WhyNot later refuses this folder in the same way as one whose
    // identity could not be read.
    TCapture silent;
    silent.Why = QCoreApplication::translate("TFolderActions", "This folder is not responding: nothing was done.")
                     .toStdString();
    return silent;
}

} // namespace

// The window is the QObject parent and so deletes this object. The note and the shortcuts are
// built once here, and their commands look up the target each time they run.
TFolderActions::TFolderActions(TWindowPort &window)
    : QObject(&window.Window()), Places(CurrentActPlaces()), w_(window)
{
    BuildNote();
    ConnectKeys();
    // A right click on a folder of the tree, which the tree's own press has
    // already selected.
    w_.FolderTree().viewport()->installEventFilter(this);
    // The timer is only prepared here, not started: it has work only while a count or removal is
    // under way.
    poll_ = new QTimer(this);
    poll_->setInterval(kDeletePollMs);
    connect(poll_, &QTimer::timeout, this, Guarded([this] { PollJob(); }));
}

// The mouse's context menu on the tree; on bars the window's press handler
// opens it (ShowBarMenu).
bool TFolderActions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ContextMenu || watched != w_.FolderTree().viewport())
        return QObject::eventFilter(watched, event);
    auto *menuEvent = static_cast<QContextMenuEvent *>(event);
    // A context menu event from the keyboard is swallowed without a menu, because the Menu key and
    // Shift+F10 have shortcuts of their own in ConnectKeys; answering both would open two menus.
    if (menuEvent->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = w_.FolderTree().indexAt(menuEvent->pos());
        // TreeTarget reads the selected folder, not the row under the pointer, so the two must be
        // the same row. A click on the empty space below the rows gives an invalid index and opens
        // nothing.
        if (index.isValid() && index == w_.FolderTree().currentIndex())
            if (const std::optional<TTarget> target = TreeTarget())
                Guarded([&] { ShowMenu(*target, menuEvent->globalPos()); })();
    }
    // The event ends here even when no menu was opened, so the tree does not handle it as well.
    return true;
}

// The same keys are bound once for the tree and once for the bars, and the keyboard focus decides
// which binding fires. Each command finds its target when the key is pressed, so a later change of
// selection needs no new binding.
void TFolderActions::ConnectKeys()
{
    // Makes one shortcut that belongs to its owner widget and runs the command through Guarded.
    auto key = [this](const QKeySequence &sequence, QWidget *owner, Qt::ShortcutContext context, auto command) {
        auto *shortcut = new QShortcut(sequence, owner);
        shortcut->setContext(context);
        // Holding Delete must not go on to the next bar, and the next.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, Guarded(command));
    };
    const auto treeMenu = [this] {
        if (const std::optional<TTarget> target = TreeTarget()) {
            // The row's rectangle is in the viewport's coordinates, so the viewport maps it to the
            // screen. The menu opens under the row, 16 pixels in from its left edge.
            const QRect row = w_.FolderTree().visualRect(w_.FolderTree().currentIndex());
            ShowMenu(*target, w_.FolderTree().viewport()->mapToGlobal(row.bottomLeft() + QPoint(16, 0)));
        }
    };
    const auto barMenu = [this] {
        if (const std::optional<TTarget> target = FocusedBarTarget()) {
            // The menu opens at the bar's lower edge, a quarter of the way along: for a bar 200
            // wide and 20 high, at (50, 20) within it.
            QWidget *bar = QApplication::focusWidget();
            ShowMenu(*target, bar->mapToGlobal(QPoint(bar->width() / 4, bar->height())));
        }
    };
    for (const QKeySequence &menuKey : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        // The tree takes the keyboard focus itself, so WidgetShortcut is enough; in the graph the
        // focus is on a bar inside it, which needs the context that includes children.
        key(menuKey, &w_.FolderTree(), Qt::WidgetShortcut, treeMenu);
        key(menuKey, &w_.Bars(), Qt::WidgetWithChildrenShortcut, barMenu);
    }
    // Builds the command for a destructive key from the place to look for the target and the
    // method to run on it. With no target, or with the loose-files bar, it beeps instead of
    // acting.
    const auto onTarget = [this](bool tree, void (TFolderActions::*act)(const TTarget &)) {
        return [this, tree, act] {
            // A question or a delete under way takes the keys first: a
            // Delete that reaches the window before its dialog is active
            // must not act on the folder behind the dialog.
            if (confirmation_ || job_) {
                QApplication::beep();
                return;
            }
            const std::optional<TTarget> target = tree ? TreeTarget() : FocusedBarTarget();
            if (target && !target->LooseFiles)
                (this->*act)(*target);
            else
                QApplication::beep();
        };
    };
    key(QKeySequence(Qt::Key_Delete), &w_.FolderTree(), Qt::WidgetShortcut,
        onTarget(true, &TFolderActions::MoveToTrash));
    key(QKeySequence(Qt::SHIFT | Qt::Key_Delete), &w_.FolderTree(), Qt::WidgetShortcut,
        onTarget(true, &TFolderActions::AskDeletePermanently));
    key(QKeySequence(Qt::Key_Delete), &w_.Bars(), Qt::WidgetWithChildrenShortcut,
        onTarget(false, &TFolderActions::MoveToTrash));
    key(QKeySequence(Qt::SHIFT | Qt::Key_Delete), &w_.Bars(), Qt::WidgetWithChildrenShortcut,
        onTarget(false, &TFolderActions::AskDeletePermanently));
    // Undo works wherever the focus is in the window, since it concerns the last folder moved and
    // not the selected one.
    key(QKeySequence(Qt::CTRL | Qt::Key_Z), &w_.Window(), Qt::WindowShortcut, [this] { UndoTrash(); });
}

// The note under the graph after a move to the trash, with its Undo.
void TFolderActions::BuildNote()
{
    note_ = new QFrame(&w_.Window());
    note_->setObjectName("panNote");
    note_->setFrameShape(QFrame::StyledPanel);
    // A frame does not paint its own background unless told to, and the pale colour set below
    // would not show.
    note_->setAutoFillBackground(true);
    QPalette pale = note_->palette();
    pale.setColor(QPalette::Window, QColor(255, 248, 204));
    note_->setPalette(pale);
    auto *row = new QHBoxLayout(note_);
    row->setContentsMargins(8, 3, 4, 3);
    noteLabel_ = new QLabel(note_);
    noteLabel_->setObjectName("lblNote");
    // Plain text, so that a folder name with something like <b> in it appears as it is written and
    // is not taken for markup.
    noteLabel_->setTextFormat(Qt::PlainText);
    // The label's wish for width is ignored, so a long folder name cannot force the window wider;
    // ShowNote puts the full text in the tooltip for when it is cut off.
    noteLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(noteLabel_, 1);
    undoButton_ = new QToolButton(note_);
    undoButton_->setObjectName("btnUndo");
    undoButton_->setText(tr("Undo"));
    undoButton_->setToolTip(tr("Put the folder back where it was (Ctrl+Z)"));
    row->addWidget(undoButton_);
    auto *close = new QToolButton(note_);
    close->setObjectName("btnCloseNote");
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    close->setToolTip(tr("Close"));
    row->addWidget(close);
    connect(undoButton_, &QToolButton::clicked, this, Guarded([this] { UndoTrash(); }));
    // Closing only hides the note. lastTrash_ is kept, so Ctrl+Z still puts the folder back
    // afterwards.
    connect(close, &QToolButton::clicked, note_, &QWidget::hide);
    w_.PlaceNote(note_);
    note_->hide();
}

// There is one note, used again for each message, so a new text replaces the one before. The Undo
// button shows only when there is a move to take back.
void TFolderActions::ShowNote(const QString &text, bool undo)
{
    noteLabel_->setText(text);
    noteLabel_->setToolTip(text);
    undoButton_->setVisible(undo);
    note_->show();
}

// May hold the caller for up to the stall limit while the disk is asked. A folder whose identity
// could not be captured still gives a target: its path can be copied, while WhyNot keeps it from
// being moved or deleted.
std::optional<TFolderActions::TTarget> TFolderActions::TreeTarget() const
{
    const std::string path = w_.FolderTree().SelectedPath();
    if (path.empty() || path.front() != '/')
        return std::nullopt; // the computer node
    TTarget target;
    target.Path = path;
    target.FromTree = true;
    TCapture captured = CaptureWithin(path, w_.StallLimit());
    target.Captured = captured.Captured;
    target.Identity = std::move(captured.Identity);
    target.CaptureWhy = std::move(captured.Why);
    return target;
}

std::optional<TFolderActions::TTarget> TFolderActions::FocusedBarTarget() const
{
    const TBar *bar = w_.Bars().FocusedBar();
    // BarTarget has the same wait for the disk as TreeTarget; with no focused bar nothing is
    // asked.
    return bar ? BarTarget(*bar) : std::nullopt;
}

std::optional<TFolderActions::TTarget> TFolderActions::BarTarget(const TBar &bar) const
{
    // The bar is looked up by its address in the graph's present list, and one that is not there
    // gives no target.
    if (w_.Bars().Bars().IndexOf(&bar) < 0)
        return std::nullopt;
    TTarget target;
    target.LooseFiles = w_.IsLooseFilesBar(bar);
    // A loose-files bar has one extra character in front of its path, which is dropped: a mark
    // followed by "/srv/data" gives "/srv/data". Other bars hold the path alone.
    target.Path = target.LooseFiles ? bar.StringData().substr(1) : bar.StringData();
    TCapture captured = CaptureWithin(target.Path, w_.StallLimit());
    target.Captured = captured.Captured;
    target.Identity = std::move(captured.Identity);
    target.CaptureWhy = std::move(captured.Why);
    return target;
}

void TFolderActions::ShowBarMenu(TBar &bar, const QPoint &globalPos)
{
    // The target comes first, so a bar that is not in the graph changes neither the focus nor the
    // menu.
    const std::optional<TTarget> target = BarTarget(bar);
    if (!target)
        return;
    // The keys that act on the focused bar then act on the one the menu is for.
    w_.Bars().FocusBar(w_.Bars().Bars().IndexOf(&bar));
    ShowMenu(*target, globalPos);
}

void TFolderActions::ShowMenu(const TTarget &target, const QPoint &globalPos)
{
    Trail::Set("ShowFolderMenu");
    // At most one folder menu is open. The old one deletes itself on closing, and menu_ is a
    // QPointer, so it never points to a deleted menu.
    if (menu_)
        menu_->close();
    menu_ = new QMenu(&w_.Window());
    menu_->setObjectName("pmnuFolder");
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    // Each item keeps its own copy of the target: whatever happens to the
    // bars or the tree while the menu is open, it acts on this folder.
    auto item = [this, &target](const QString &caption, const char *name, void (TFolderActions::*act)(const TTarget &)) {
        QAction *action = menu_->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, Guarded([this, target, act] { (this->*act)(target); }));
        return action;
    };
    // The loose-files menu leaves out Analyse and both ways of removing, because its path is that
    // of the folder that holds the files.
    if (!target.LooseFiles)
        item(tr("Analyse"), "actAnalyse", &TFolderActions::Analyse);
    // A saved scan's folders are not this disk's to open or change.
    const bool scan = w_.ShownScan() != nullptr;
    const QString savedScan = tr("This is a saved scan");
    // Only ever turns an item off, never on. For the trash and delete items it must therefore come
    // after setEnabled(!running), which would otherwise turn them on again in a saved scan.
    const auto offInScan = [&](QAction *action) {
        if (scan) {
            action->setEnabled(false);
            action->setToolTip(savedScan);
        }
    };
    menu_->setToolTipsVisible(scan);
    offInScan(item(tr("Open in File Manager"), "actOpenInFileManager", &TFolderActions::OpenInFileManager));
    offInScan(item(tr("Open Terminal Here"), "actOpenTerminal", &TFolderActions::OpenTerminal));
    // This item stays on in a saved scan, since copying a path as text does not touch the folder.
    item(tr("Copy Path"), "actCopyPath", &TFolderActions::CopyPath);
    if (!target.LooseFiles) {
        menu_->addSeparator();
        QAction *trash = item(tr("Move to Trash"), "actMoveToTrash", &TFolderActions::MoveToTrash);
        QAction *erase = item(tr("Delete Permanently\u2026"), "actDeletePermanently", &TFolderActions::AskDeletePermanently);
        // Shown for the keys; the window's own shortcuts do the work.
        trash->setShortcut(QKeySequence(Qt::Key_Delete));
        erase->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
        // The widget context keeps these two from answering for the whole window, where the same
        // keys belong to the shortcuts made in ConnectKeys.
        trash->setShortcutContext(Qt::WidgetShortcut);
        erase->setShortcutContext(Qt::WidgetShortcut);
        // This is the state when the menu opens; WhyNot asks again when an item is chosen, as a
        // count may have started or ended since.
        const bool running = !w_.Allows(TRunCommand::ChangeDisk);
        trash->setEnabled(!running);
        erase->setEnabled(!running);
        offInScan(trash);
        offInScan(erase);
    }
    if (scan) {
        menu_->addSeparator();
        // A disabled last item says in the menu itself why the others are off, for those who never
        // see a tooltip.
        menu_->addAction(savedScan)->setEnabled(false);
    }
    // popup() returns at once, while the menu is still open, so nothing in the menu may refer to
    // the caller's target.
    menu_->popup(globalPos);
}

std::string TFolderActions::WhyNot(const TTarget &target) const
{
    // The window's own reasons in the user's language, as UTF-8 like the rest.
    if (w_.ShownScan())
        return tr("This is a saved scan: its folders are not on this disk to change.").toStdString();
    if (!w_.Allows(TRunCommand::ChangeDisk))
        return CountUnderWay().toStdString();
    // The path here is the folder that holds the loose files, so going on would act on everything
    // else in that folder too.
    if (target.LooseFiles)
        return tr("The loose files are not a folder of their own.").toStdString();
    // This must come before ChangedSince: without a capture the identity is empty and there is
    // nothing to compare with.
    if (!target.Captured)
        return target.CaptureWhy;
    // Compares the folder now at the path with the one captured when the action was asked for, so
    // a different folder put there under the same name is refused.
    if (std::string changed = ChangedSince(target.Identity); !changed.empty())
        return changed;
    // Last come the rules about the folder itself and the places given; an empty text from here
    // lets the action go on.
    return WhyNotActOn(target.Identity, Places);
}

void TFolderActions::ShowMessage(const char *name, const QString &text, const std::string &path,
                                 const QString &details)
{
    // The box is on the heap and deletes itself on closing, because open() returns before the user
    // has answered. Callers go on at once and must not count on the message having been read.
    auto *message =
        new QMessageBox(QMessageBox::Information, w_.Window().windowTitle(), text, QMessageBox::Ok, &w_.Window());
    message->setObjectName(name);
    message->setInformativeText(DisplayText(path));
    if (!details.isEmpty())
        message->setDetailedText(details);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}

void TFolderActions::Analyse(const TTarget &target)
{
    Trail::Set("FolderMenuAnalyse");
    if (!w_.Allows(TRunCommand::OpenFolder))
        return;
    const TScanSession *scan = w_.ShownScan();
    // In a saved scan the scan's own list decides whether the folder exists, and the disk is not
    // asked: the folder may be on another machine or long gone.
    const TFolderCheck look = scan ? (scan->HasFolder(target.Path) ? TFolderCheck::Folder : TFolderCheck::Missing)
                              : w_.LookAt(target.Path);
    // Any answer but Missing is handed on to OpenFolder, which gets the result of the look along
    // with the path.
    if (look == TFolderCheck::Missing)
        return;
    w_.OpenFolder(target.Path, look);
}

void TFolderActions::OpenInFileManager(const TTarget &target)
{
    Trail::Set("FolderMenuOpenInFileManager");
    // The menu turns this item off for a saved scan, but the method is public and can be called
    // without the menu, so it checks for itself.
    if (w_.ShownScan() || !w_.Allows(TRunCommand::ShowOutside))
        return;
    if (!ShowFolder(target.Path))
        ShowMessage("NoFileManagerMessage", "There is no application to open folders with.", target.Path);
}

void TFolderActions::OpenTerminal(const TTarget &target)
{
    Trail::Set("FolderMenuOpenTerminal");
    if (w_.ShownScan() || !w_.Allows(TRunCommand::ShowOutside))
        return;
    std::string error;
    // The two failures have separate messages: one says that nothing suitable is installed, the
    // other gives the reason in error why a terminal did not start.
    switch (OpenTerminalIn(target.Path, error)) {
    case TTerminalResult::Started:
        break;
    case TTerminalResult::NoTerminal:
        ShowMessage("NoTerminalMessage",
                    tr("No terminal was found: neither xdg-terminal-exec nor x-terminal-emulator is installed, and "
                       "TERMINAL names no program."),
                    target.Path);
        break;
    case TTerminalResult::Failed:
        ShowMessage("TerminalFailedMessage",
                    tr("The terminal could not be started: %1.").arg(QString::fromLocal8Bit(error.c_str())),
                    target.Path);
        break;
    }
}

void TFolderActions::CopyPath(const TTarget &target)
{
    Trail::Set("FolderMenuCopyPath");
    if (!w_.Allows(TRunCommand::ShowOutside))
        return;
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(PathMimeData(target.Path));
}

void TFolderActions::MoveToTrash(const TTarget &target)
{
    Trail::Set("FolderMenuMoveToTrash");
    // Without root there is no question, as the note offers Undo; as root the user must confirm
    // first.
    if (!RunsAsRoot()) {
        TrashNow(target);
        return;
    }
    // A refusal comes before the question, and again after it.
    if (const std::string why = WhyNot(target); !why.empty()) {
        ShowMessage("CannotActMessage", DisplayText(why), target.Path);
        return;
    }
    // The target is captured by value, because the question stays open after this method and the
    // caller's target are gone.
    Ask("TrashConfirmation", tr("Move \u201C%1\u201D to the trash?").arg(DisplayText(LastName(target.Path))),
        DisplayText(target.Path) + "\n\n" + RunsAsRootWarning(), tr("Move to Trash"), "btnMoveToTrash",
        [this, target] { TrashNow(target); });
}

// The move itself, reached directly or after the question. It ends in one of three ways: done,
// with a note and Undo; refused, with a message; or no trash for this folder, with an offer to
// delete it.
void TFolderActions::TrashNow(const TTarget &target)
{
    Trail::Set("FolderMenuTrashNow");
    // Checked here: a question may have stood open while things changed.
    if (const std::string why = WhyNot(target); !why.empty()) {
        ShowMessage("CannotActMessage", DisplayText(why), target.Path);
        return;
    }
    // The engine moves it, and brings the cache up to date from what it did.
    TDiskActs::TTrashed trashed = w_.DiskActs().TrashFolder(target.Identity, Places);
    // A reference into trashed, so it must not be read after trashed is moved into lastTrash_
    // below.
    const TTrashOutcome &outcome = trashed.Outcome;
    if (!outcome.Done) {
        if (!outcome.NoTrash) {
            ShowMessage("CannotActMessage", DisplayText(outcome.Message), target.Path);
            return;
        }
        // No trash can take it: say so, and leave the choice of deleting
        // it for good to the user.
        auto *message = new QMessageBox(QMessageBox::Information, w_.Window().windowTitle(),
                                        DisplayText(outcome.Message),
                                        QMessageBox::Cancel, &w_.Window());
        message->setObjectName("NoTrashMessage");
        message->setInformativeText(DisplayText(target.Path));
        QPushButton *erase = message->addButton(tr("Delete Permanently\u2026"), QMessageBox::DestructiveRole);
        message->setDefaultButton(QMessageBox::Cancel);
        message->setAttribute(Qt::WA_DeleteOnClose);
        // The button here deletes nothing by itself: it leads to AskDeletePermanently, which asks
        // its own question first. The target is copied, as the message outlives this call.
        connect(message, &QMessageBox::finished, this, Guarded([this, message, erase, target] {
                    if (message->clickedButton() == erase)
                        AskDeletePermanently(target);
                }));
        message->open();
        return;
    }
    // This replaces the record of any earlier move, so only the latest one can be undone.
    lastTrash_ = std::move(trashed);
    FolderLeft(target.Path);
    ShowNote(tr("Moved \u201C%1\u201D to the trash.").arg(DisplayText(LastName(target.Path))), true);
}

void TFolderActions::UndoTrash()
{
    Trail::Set("FolderMenuUndoTrash");
    if (!lastTrash_)
        return;
    // This refers to text inside lastTrash_ and is valid only until the reset below.
    const std::string &path = lastTrash_->Outcome.Folder.OriginalPath;
    if (!w_.Allows(TRunCommand::ChangeDisk)) {
        ShowMessage("CannotActMessage", CountUnderWay(), path);
        return;
    }
    const TTrashOutcome outcome = w_.DiskActs().UndoTrash(*lastTrash_);
    // A failed undo keeps lastTrash_, so the user can clear the obstacle and try again.
    if (!outcome.Done) {
        ShowMessage("CannotUndoMessage", DisplayText(outcome.Message), path);
        return;
    }
    // Copied before the reset, which destroys the text that path refers to; the note still needs
    // it.
    const std::string restored = path;
    lastTrash_.reset();
    ShowNote(tr("Put \u201C%1\u201D back where it was.").arg(DisplayText(LastName(restored))), false);
    // The folder is back on the disk, so the view has to be worked out again to show it.
    w_.RequestRun({});
}

QString TFolderActions::CountUnderWay()
{
    return tr("A count is under way. Wait for it to end, or cancel it (Escape), then try again.");
}

// Opens the question and returns at once; the answer arrives later through finished. What yes
// captures must therefore be copies. If a question is already open the call does nothing, and yes
// is dropped.
void TFolderActions::Ask(const char *name, const QString &question, const QString &details, const QString &act,
                         const char *actName, const std::function<void()> &yes)
{
    if (confirmation_)
        return; // one question at a time
    confirmation_ =
        new QMessageBox(QMessageBox::Warning, w_.Window().windowTitle(), question, QMessageBox::Cancel, &w_.Window());
    confirmation_->setObjectName(name);
    confirmation_->setInformativeText(details);
    QPushButton *button = confirmation_->addButton(act, QMessageBox::DestructiveRole);
    button->setObjectName(actName);
    // Enter, Space on the first focus, and Escape all keep the folder.
    confirmation_->setDefaultButton(QMessageBox::Cancel);
    confirmation_->setEscapeButton(QMessageBox::Cancel);
    confirmation_->button(QMessageBox::Cancel)->setFocus();
    confirmation_->setAttribute(Qt::WA_DeleteOnClose);
    // The handler keeps its own pointer, because it clears confirmation_ before it reads which
    // button was clicked.
    QMessageBox *dialog = confirmation_;
    connect(dialog, &QMessageBox::finished, this, Guarded([this, dialog, button, yes] {
                confirmation_ = nullptr;
                // confirmation_ is already null when yes() runs, so what yes() starts may ask a
                // question of its own. Cancel, Escape and closing the window all fail this test.
                if (dialog->clickedButton() == button)
                    yes();
            }));
    confirmation_->open();
}

// With "/srv/data" gone, a working folder of "/srv/data/logs" or "/srv/data" becomes "/srv", while
// one outside it, such as "/srv" itself, stays as it was.
void TFolderActions::FolderLeft(const std::string &path)
{
    // A working folder that went with it leaves the view to the folder
    // that held it.
    if (IsInside(w_.WorkingFolder(), path))
        w_.SetWorkingFolder(ParentFolderPath(path));
    // Asked for after the working folder is settled, since otherwise the run would be for a folder
    // that no longer exists.
    w_.RequestRun({});
}
