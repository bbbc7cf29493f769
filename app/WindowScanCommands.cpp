// Saved scans in the window (WindowScanCommands.h): the Scans button and
// menu, the scan's folder pane, opening, showing and closing a scan, and a
// run's count of one of its folders. Save Scan… is in ScanSave.cpp.
#include "WindowScanCommands.h"

#include "AnalysisCount.h"
#include "BarGraph.h"
#include "DisplayText.h"
#include "FolderCheck.h"
#include "RoutineTrail.h"
#include "ScanTreeModel.h"
#include "HintTiming.h"
#include "NumberTexts.h"
#include "TDirspanApplication.h"
#include "ToolButtonFit.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// The panel shows only for work that takes a moment.
constexpr qint64 kPanelDelayMs = 30;

// The default file choice: a dialog.
std::string AskForScanFile(QWidget *parent, bool save, const std::string &suggested)
{
    const QString filter =
        QCoreApplication::translate("TfrmDirspan", "Saved scans (*.json *.json.gz *.gz);;All files (*)");
    // Only a save offers a suggested name; opening passes an empty start. The static dialog calls
    // run until the user answers, so the choice is known on return.
    const QString file =
        save ? QFileDialog::getSaveFileName(parent, QCoreApplication::translate("TfrmDirspan", "Save Scan"),
                                            QString::fromLocal8Bit(suggested.c_str()), filter)
             : QFileDialog::getOpenFileName(parent, QCoreApplication::translate("TfrmDirspan", "Open Scan"),
                                            QString(), filter);
    // A dismissed dialog gives an empty QString, which leaves here as an empty string;
    // OpenScanClick takes that as nothing chosen. Otherwise the name leaves as bytes in the
    // locale's encoding.
    return file.isEmpty() ? std::string() : file.toLocal8Bit().toStdString();
}

} // namespace

// The window is the QObject parent and so deletes this object. choose is kept as a reference, not
// a copy: the caller's function object must live as long as the commands do.
TWindowScanCommands::TWindowScanCommands(TWindowPort &window, QWidget *treePane, QWidget *diskTree,
                                         const TChooseFile &choose)
    : QObject(&window.Window()), w_(window), diskTree_(diskTree), choose_(choose)
{
    // The folder pane of a scan takes the place of the disk's tree while a
    // scan is shown; both live in one pane of the splitter, which keeps its
    // two, and it follows the disk's tree in the order of Tab.
    treePane->setObjectName("panTrees");
    // An explicit minimum overrides the one the layout would ask for, so the splitter can make the
    // pane very narrow. It is 1 because Qt takes 0 as no minimum set.
    treePane->setMinimumWidth(1);
    auto *stack = new QVBoxLayout(treePane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(diskTree);
    ScanTreeView1 = new QTreeView(treePane);
    ScanTreeView1->setObjectName("ScanTreeView1");
    ScanTreeView1->setHeaderHidden(true);
    ScanTreeView1->setFont(diskTree->font());
    ScanTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ScanTreeView1->setUniformRowHeights(true);
    ScanTreeView1->setMinimumWidth(1);
    ScanTreeView1->setFrameShape(QFrame::NoFrame);
    stack->addWidget(ScanTreeView1);
    // A layout gives a hidden widget no room, so the disk's tree fills the pane until ShowScan
    // swaps the two.
    ScanTreeView1->hide();
    connect(ScanTreeView1, &QAbstractItemView::doubleClicked, this, Guarded([this] { ScanTreeView1DblClick(); }));
    // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut. With the
    // widget context they fire only while this tree itself has the focus.
    for (const QKeySequence &enter : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(enter, ScanTreeView1);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, Guarded([this] { ScanTreeView1DblClick(); }));
    }
}

// Beside the designed tool bar, in a bar of its own, so that the designed
// one keeps its four buttons and its width.
void TWindowScanCommands::BuildControls(const TParts &parts)
{
    // ShowScanState reads Explore and Refresh from this copy and also uses actCloseScan, so the
    // controls must be built before a scan is shown or left.
    parts_ = parts;
    QToolBar *toolBar1 = parts.ToolBar;
    ToolBar2 = new QToolBar(parts.ToolRow);
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->setFont(toolBar1->font());
    ToolBar2->setIconSize(toolBar1->iconSize());
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar2->setMovable(false);
    ToolBar2->setStyleSheet(toolBar1->styleSheet());
    tbtnScan = new QToolButton(ToolBar2);
    tbtnScan->setObjectName("tbtnScan");
    tbtnScan->setText(QCoreApplication::translate("TfrmDirspan", "&Scans"));
    tbtnScan->setToolTip(QCoreApplication::translate(
        "TfrmDirspan", "Open a saved scan of any computer, or save this folder's (Ctrl+O, Ctrl+S)"));
    tbtnScan->setToolTipDuration(kHintStays);
    tbtnScan->setIcon(w_.Window().style()->standardIcon(QStyle::SP_DialogOpenButton));
    tbtnScan->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbtnScan->setFont(toolBar1->font());
    tbtnScan->setIconSize(toolBar1->iconSize());
    tbtnScan->setAutoRaise(true);
    tbtnScan->setPopupMode(QToolButton::InstantPopup);
    tbtnScan->setFixedSize(FittedToolButtonSize(*tbtnScan, QSize(53, 53), 0));
    auto *divider = new QWidget(ToolBar2);
    divider->setFixedWidth(8);
    ToolBar2->addWidget(divider);
    ToolBar2->addWidget(tbtnScan);
    // The new bar goes one place after the designed one: with that at index 0, it is inserted at
    // 1. Any other kind of layout is left as it is.
    if (auto *row = qobject_cast<QHBoxLayout *>(parts.ToolRow->layout()))
        row->insertWidget(row->indexOf(toolBar1) + 1, ToolBar2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Tab comes to it after the other buttons, not between the tree and the bars.
    QWidget::setTabOrder(parts.Refresh, tbtnScan);
    pmnuScan = new QMenu(&w_.Window());
    pmnuScan->setObjectName("pmnuScan");
    tbtnScan->setMenu(pmnuScan);
    auto item = [this, toolBar1](const QString &caption, const char *name, const QKeySequence &key, auto command) {
        QAction *action = pmnuScan->addAction(caption);
        action->setObjectName(name);
        // Shown for the key; the tool bar's shortcut does the work, and is
        // off during a run with the tool bar.
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, Guarded(command));
        auto *shortcut = new QShortcut(key, toolBar1);
        shortcut->setContext(Qt::WindowShortcut);
        // Holding the key down gives one command, not a stream of them.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, Guarded(command));
        return action;
    };
    actOpenScan = item(QCoreApplication::translate("TfrmDirspan", "Open Scan\u2026"), "actOpenScan",
                       QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenScanClick(); });
    actSaveScan = item(QCoreApplication::translate("TfrmDirspan", "Save Scan\u2026"), "actSaveScan",
                       QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveScanClick(); });
    pmnuScan->addSeparator();
    actCloseScan = item(QCoreApplication::translate("TfrmDirspan", "Close Scan"), "actCloseScan",
                        QKeySequence(Qt::CTRL | Qt::Key_W), [this] { CloseScan(); });
    actCloseScan->setEnabled(false);
    // Brought up to date only as the menu opens. The shortcuts run their commands without asking
    // the actions, so a command cannot rely on its greyed item: CloseScan, for one, tests for a
    // scan itself.
    connect(pmnuScan, &QMenu::aboutToShow, this, [this] {
        actSaveScan->setEnabled(!w_.WorkingFolder().empty());
        actCloseScan->setEnabled(session_ != nullptr);
    });
}

TWindowScanCommands::TChooseFile TWindowScanCommands::DefaultChooser(QWidget *parent)
{
    // The function keeps the bare pointer, so parent must outlive every copy of it.
    return [parent](bool save, const std::string &suggested) { return AskForScanFile(parent, save, suggested); };
}

void TWindowScanCommands::ScanTreeView1DblClick()
{
    Trail::Set("ScanTreeView1DblClick");
    // The session is tested first because the tree has a model only while a scan is shown, and the
    // lines below use that model unchecked.
    if (!session_ || !w_.Allows(TRunCommand::OpenFolder))
        return;
    auto *model = static_cast<TScanTreeModel *>(ScanTreeView1->model());
    // Enter brings no index with it, so both ways in work on the current row.
    const QModelIndex index = ScanTreeView1->currentIndex();
    if (model->IsClose(index)) {
        CloseScan();
        // CloseScan deletes the model when it goes through, so neither model nor index may be used
        // after it.
        return;
    }
    const std::string path = model->PathOf(index);
    // A row without a folder path has nothing to open.
    if (path.empty())
        return;
    ScanTreeView1->expand(index);
    w_.OpenFolder(path, TFolderCheck::Folder);
}

void TWindowScanCommands::OpenScanClick()
{
    Trail::Set("OpenScanClick");
    if (!w_.Allows(TRunCommand::OpenScan))
        return;
    const std::string file = choose_(false, {});
    if (!file.empty())
        OpenScan(file);
}

void TWindowScanCommands::ShowMessage(const char *name, bool warning, const QString &text, const QString &details)
{
    // open() returns at once, without waiting for the answer, so the box must outlive this call:
    // it is made on the heap and deletes itself when closed.
    auto *message = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information,
                                    w_.Window().windowTitle(), text, QMessageBox::Ok, &w_.Window());
    message->setObjectName(name);
    message->setInformativeText(details);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}

void TWindowScanCommands::OpenScan(const std::string &file)
{
    Trail::Set("OpenScan");
    // Asked here as well as in OpenScanClick, since this can be called directly with a file name.
    if (!w_.Allows(TRunCommand::OpenScan))
        return;
    std::unique_ptr<TScanSession> session;
    QString problem;
    const QString name = DisplayText(file);
    // The work hands its outcome back through session and problem, which it captures by reference.
    // Exceptions from the load are caught inside it, so they do not pass through WhileBusy, and a
    // failure is reported only after the busy state has ended.
    const bool finished = w_.WhileBusy(
        TRunState::LoadingScan, QCoreApplication::translate("TfrmDirspan", "Opening %1").arg(name),
        [&](const TWindowPort::TBusyTick &tick) {
            try {
                // Whatever tick answers goes straight back to the loader, which is how a cancel
                // during the load reaches it. A stopped load throws TStopped; the empty handler
                // leaves both session and problem unset, which ends in the quiet return below.
                session = TScanSession::Load(file, [&](std::uint64_t entries) {
                    return tick(QCoreApplication::translate("TfrmDirspan", "%1 entries")
                                    .arg(CountText(static_cast<std::int64_t>(entries))),
                                {});
                });
            } catch (const TScanSession::TStopped &) {
            } catch (const std::system_error &e) {
                // This handler must stand before the one for std::exception, its base class, which
                // would otherwise take these errors too. strerror gives its text in the locale's
                // encoding.
                problem = QString::fromLocal8Bit(std::strerror(e.code().value()));
            } catch (const std::exception &e) {
                problem = DisplayText(e.what());
            }
        });
    // Looked at before the cancel test: a failed load also leaves session null and would otherwise
    // end without a word.
    if (!problem.isEmpty()) {
        ShowMessage("ScanErrorMessage", true,
                    QCoreApplication::translate("TfrmDirspan", "The scan could not be opened."),
                    name + '\n' + problem);
        return;
    }
    if (!finished || !session)
        return; // cancelled: the window stays as it was
    ShowScan(std::move(session));
}

void TWindowScanCommands::ShowScan(std::unique_ptr<TScanSession> session)
{
    // The old model goes before the session it reads.
    QAbstractItemModel *old = ScanTreeView1->model();
    // A view does not own its model, so the old one is detached and then deleted by hand. On the
    // first scan it is null and the delete does nothing.
    ScanTreeView1->setModel(nullptr);
    delete old;
    // The earlier session is kept alive until the window points at the new one and its saved disk
    // place has been taken over.
    std::unique_ptr<TScanSession> before = std::move(session_);
    session_ = std::move(session);
    w_.SetShownScan(session_.get());
    auto *model = new TScanTreeModel(*session_, ScanTreeView1);
    ScanTreeView1->setModel(model);
    // Read before the hide, since hiding a widget takes the focus from it.
    const bool treeHadFocus = diskTree_->hasFocus();
    diskTree_->hide();
    ScanTreeView1->show();
    if (treeHadFocus)
        ScanTreeView1->setFocus();
    ScanTreeView1->expand(model->RootIndex());
    ShowScanState();
    // The disk's place is kept once, however many scans are opened in turn.
    TScanSession::TDiskState disk = w_.SwapPlace({session_->RootPath(), {}, {}});
    // With the disk at /home, opening scan A stores /home in A. Opening B then gets A's place back
    // from SwapPlace; that is dropped, and /home moves from A to B. Closing B therefore returns to
    // /home.
    session_->Disk = before ? std::move(before->Disk) : std::move(disk);
    before.reset();
    // Requested last, when the session, the tree and the window's place all belong to the new
    // scan.
    w_.RequestRun({});
}

void TWindowScanCommands::CloseScan()
{
    Trail::Set("CloseScan");
    if (!session_ || !w_.Allows(TRunCommand::CloseScan))
        return;
    LeaveScan();
    // LeaveScan has already put the disk's place back, so this is the disk's folder. It is empty
    // when the scan was opened before any folder was; then there is nothing to run, and the bars
    // are cleared for the starting hint.
    if (!w_.WorkingFolder().empty()) {
        w_.RequestRun({});
        return;
    }
    w_.Bars().ClearBars();
    w_.Bars().WriteTitle({QCoreApplication::translate("TfrmDirspan", "Double click a location on the left")});
}

void TWindowScanCommands::LeaveScan()
{
    // A scan must be shown, as session_ is used unchecked. The disk's place is moved out first
    // because it lives in the session, which is destroyed below.
    TScanSession::TDiskState disk = std::move(session_->Disk);
    const bool treeHadFocus = ScanTreeView1->hasFocus();
    ScanTreeView1->hide();
    diskTree_->show();
    QAbstractItemModel *model = ScanTreeView1->model();
    ScanTreeView1->setModel(nullptr);
    delete model;
    // The window lets go of its pointer before the session behind it is freed.
    w_.SetShownScan(nullptr);
    session_.reset();
    // Comes after the reset, because it tells scan from disk by whether session_ is null.
    ShowScanState();
    w_.SwapPlace(std::move(disk));
    if (treeHadFocus)
        diskTree_->setFocus();
}

// The commands that act on the disk say why they are off.
void TWindowScanCommands::ShowScanState()
{
    const bool scan = session_ != nullptr;
    QToolButton *explore = parts_.Explore, *refresh = parts_.Refresh;
    // Only the first scan in a row saves the hints. When another scan replaces it, the buttons
    // already show the text below, and saving again would lose the real hints.
    if (scan && exploreHint_.isEmpty()) {
        exploreHint_ = explore->toolTip();
        refreshHint_ = refresh->toolTip();
    }
    const QString why = QCoreApplication::translate("TfrmDirspan", "This is a saved scan");
    explore->setEnabled(!scan);
    refresh->setEnabled(!scan);
    explore->setToolTip(scan ? why : exploreHint_);
    refresh->setToolTip(scan ? why : refreshHint_);
    actCloseScan->setEnabled(scan);
    // Emptied once they are back on the buttons, so that the next scan saves the hints afresh.
    if (!scan) {
        exploreHint_.clear();
        refreshHint_.clear();
    }
}

// Needs a scan shown, since session_ is used unchecked. The result is written into the caller's
// count.
void TWindowScanCommands::CountInScan(const std::string &path, const std::string &filter, TFolderCount &count,
                                      const TCountHooks &hooks)
{
    w_.ClearCancel();
    if (hooks.Listed)
        hooks.Listed();
    QElapsedTimer started;
    started.start();
    // No real percentage is -1, so the first report counts as a change even at 0 percent.
    int shownPercent = -1;
    session_->Count(path, filter, w_.ShownMeasure(), count, [&](std::uint64_t done, std::uint64_t entries) {
        // The share of the scan's entries counted, rather than the files
        // and bytes a walk shows: a scan is counted far faster than a disk.
        const int percent = static_cast<int>(done * 100 / std::max<std::uint64_t>(entries, 1));
        QString counts;
        if (percent != shownPercent) {
            shownPercent = percent;
            counts =
                QCoreApplication::translate("TfrmDirspan", "%1 of %2 entries")
                    .arg(CountText(static_cast<std::int64_t>(done)), CountText(static_cast<std::int64_t>(entries)));
        }
        // Between two whole percents counts stays empty and -1 goes in place of the percentage,
        // which saves formatting the numbers on each report. The call is still made each time, and
        // its answer goes back to the counting.
        return w_.ShowCountProgress(counts.isEmpty() ? -1 : percent, DisplayText(path), counts,
                                    started.elapsed() >= kPanelDelayMs);
    });
}

void TWindowScanCommands::FollowInScanTree(const std::string &path)
{
    // Only for use while a scan is shown; otherwise the tree has no model.
    auto *model = static_cast<TScanTreeModel *>(ScanTreeView1->model());
    const QModelIndex index = model->IndexOfFolder(path);
    if (!index.isValid())
        return;
    // Making the row current opens nothing, as only a double click or Enter is connected to that,
    // so following a folder does not start another opening.
    ScanTreeView1->setCurrentIndex(index);
    // With the row at the top, the subfolders that expanding reveals have the rest of the pane
    // below it.
    ScanTreeView1->scrollTo(index, QAbstractItemView::PositionAtTop);
    ScanTreeView1->expand(index);
}
