// Saved scans in the window: Open Scan… (also a scan file on the command
// line or dropped on the window) shows a scan in place of the disk, with its
// folders in the folder pane; Close Scan goes back to the disk as it was
// left; Save Scan… writes the working folder's subtree as a scan.
//
// A scan is read only: the commands that act on the disk (Explore, Refresh,
// the terminal, the trash) are off while it is shown.
#include "MainWindow.h"

#include "BarGraph.h"
#include "DesktopFont.h"
#include "DisplayText.h"
#include "FilesPage.h"
#include "FolderListing.h"
#include "OnExit.h"
#include "RoutineTrail.h"
#include "ScanFile.h"
#include "ScanReader.h"
#include "ScanSession.h"
#include "ScanTreeModel.h"
#include "ShellTreeView.h"
#include "HintTiming.h"
#include "ToolButtonFit.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// Events are handled at most this often while a scan loads or is written.
constexpr qint64 kDispatchMs = 5;
// The panel shows only for work that takes a moment.
constexpr qint64 kPanelDelayMs = 30;
// How often the counts in the panel change.
constexpr qint64 kCountsIntervalMs = 250;

QString Number(std::int64_t n)
{
    return QLocale().toString(static_cast<qlonglong>(n));
}

// The default file choice: a dialog, or what a test put in its place.
std::string AskForScanFile(QWidget *parent, bool save, const std::string &suggested)
{
    const QString filter = QCoreApplication::translate("TfrmDirspan", "Saved scans (*.json *.json.gz *.gz);;All files (*)");
    const QString file =
        save ? QFileDialog::getSaveFileName(parent, QCoreApplication::translate("TfrmDirspan", "Save Scan"),
                                            QString::fromLocal8Bit(suggested.c_str()), filter)
             : QFileDialog::getOpenFileName(parent, QCoreApplication::translate("TfrmDirspan", "Open Scan"),
                                            QString(), filter);
    return file.isEmpty() ? std::string() : file.toLocal8Bit().toStdString();
}

} // namespace

// Beside the designed tool bar, in a bar of its own, so that the designed
// one keeps its four buttons and its width.
void TfrmDirspan::BuildScanControls()
{
    ToolBar2 = new QToolBar(Panel1);
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->setFont(ToolBar1->font());
    ToolBar2->setIconSize(ToolBar1->iconSize());
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar2->setMovable(false);
    ToolBar2->setStyleSheet(ToolBar1->styleSheet());
    tbtnScan = new QToolButton(ToolBar2);
    tbtnScan->setObjectName("tbtnScan");
    tbtnScan->setText(tr("&Scans"));
    tbtnScan->setToolTip(tr("Open a saved scan of any computer, or save this folder's (Ctrl+O, Ctrl+S)"));
    tbtnScan->setToolTipDuration(kHintStays);
    tbtnScan->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    tbtnScan->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbtnScan->setFont(ToolBar1->font());
    tbtnScan->setIconSize(ToolBar1->iconSize());
    tbtnScan->setAutoRaise(true);
    tbtnScan->setPopupMode(QToolButton::InstantPopup);
    tbtnScan->setFixedSize(FittedToolButtonSize(*tbtnScan, QSize(53, 53), 0));
    auto *divider = new QWidget(ToolBar2);
    divider->setFixedWidth(8);
    ToolBar2->addWidget(divider);
    ToolBar2->addWidget(tbtnScan);
    if (auto *row = qobject_cast<QHBoxLayout *>(Panel1->layout()))
        row->insertWidget(row->indexOf(ToolBar1) + 1, ToolBar2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Tab comes to it after the other buttons, not between the tree and the bars.
    setTabOrder(tbtnRefresh, tbtnScan);
    pmnuScan = new QMenu(this);
    pmnuScan->setObjectName("pmnuScan");
    tbtnScan->setMenu(pmnuScan);
    auto item = [this](const QString &caption, const char *name, const QKeySequence &key, auto command) {
        QAction *action = pmnuScan->addAction(caption);
        action->setObjectName(name);
        // Shown for the key; the tool bar's shortcut does the work, and is
        // off during a run with the tool bar.
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, Guarded(command));
        auto *shortcut = new QShortcut(key, ToolBar1);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, Guarded(command));
        return action;
    };
    actOpenScan = item(tr("Open Scan\u2026"), "actOpenScan", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenScanClick(); });
    actSaveScan = item(tr("Save Scan\u2026"), "actSaveScan", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveScanClick(); });
    pmnuScan->addSeparator();
    actCloseScan = item(tr("Close Scan"), "actCloseScan", QKeySequence(Qt::CTRL | Qt::Key_W), [this] { CloseScan(); });
    actCloseScan->setEnabled(false);
    connect(pmnuScan, &QMenu::aboutToShow, this, [this] {
        actSaveScan->setEnabled(!WorkingPath.empty());
        actCloseScan->setEnabled(Scan != nullptr);
    });
    ChooseScanFile = [this](bool save, const std::string &suggested) { return AskForScanFile(this, save, suggested); };
}

// The folder pane of a scan takes the place of the disk's tree while a scan
// is shown; both live in one pane of the splitter, which keeps its two, and
// it follows the disk's tree in the order of Tab.
void TfrmDirspan::BuildScanTree(QWidget *pane)
{
    pane->setObjectName("panTrees");
    pane->setMinimumWidth(1);
    auto *stack = new QVBoxLayout(pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(ShellTreeView1);
    ScanTreeView1 = new QTreeView(pane);
    ScanTreeView1->setObjectName("ScanTreeView1");
    ScanTreeView1->setHeaderHidden(true);
    ScanTreeView1->setFont(ShellTreeView1->font());
    ScanTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ScanTreeView1->setUniformRowHeights(true);
    ScanTreeView1->setMinimumWidth(1);
    ScanTreeView1->setFrameShape(QFrame::NoFrame);
    stack->addWidget(ScanTreeView1);
    ScanTreeView1->hide();
    connect(ScanTreeView1, &QAbstractItemView::doubleClicked, this, Guarded([this] { ScanTreeView1DblClick(); }));
    for (const QKeySequence &enter : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(enter, ScanTreeView1);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, Guarded([this] { ScanTreeView1DblClick(); }));
    }
}

void TfrmDirspan::ScanTreeView1DblClick()
{
    Trail::Set("ScanTreeView1DblClick");
    if (!Scan || !Allows(TCommand::OpenFolder))
        return;
    auto *model = static_cast<TScanTreeModel *>(ScanTreeView1->model());
    const QModelIndex index = ScanTreeView1->currentIndex();
    if (model->IsClose(index)) {
        CloseScan();
        return;
    }
    const std::string path = model->PathOf(index);
    if (path.empty())
        return;
    actAddWorkingPathToHistory->trigger();
    WorkingPath = path;
    ScanTreeView1->expand(index);
    actFindSizes->trigger();
}

void TfrmDirspan::OpenScanClick()
{
    Trail::Set("OpenScanClick");
    if (!Allows(TCommand::OpenScan))
        return;
    const std::string file = ChooseScanFile(false, {});
    if (!file.empty())
        OpenScan(file);
}

bool TfrmDirspan::WhileBusy(TRunState state, const QString &what,
                            const std::function<void(const TBusyTick &tick)> &work)
{
    if (!run_.Begin(state))
        return false;
    Engine.CancelRequested = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TOnExit restore{[this] {
        panStatus->hide();
        QApplication::restoreOverrideCursor();
        run_.End();
    }};
    ProgressBar1->setRange(0, 0);
    lblCurrentFolder->setText(what);
    lblRunCounts->clear();
    QElapsedTimer started;
    started.start();
    qint64 dispatchedAt = -kDispatchMs, countsAt = -kCountsIntervalMs;
    const TBusyTick tick = [&](const QString &counts, const QString &where) {
        if (started.elapsed() - dispatchedAt < kDispatchMs)
            return !Engine.CancelRequested;
        if (started.elapsed() - countsAt >= kCountsIntervalMs) {
            countsAt = started.elapsed();
            lblRunCounts->setText(counts);
            if (!where.isEmpty())
                lblCurrentFolder->setText(where);
        }
        if (panStatus->isHidden() && started.elapsed() >= kPanelDelayMs)
            panStatus->show();
        QCoreApplication::processEvents();
        dispatchedAt = started.elapsed();
        return !Engine.CancelRequested;
    };
    work(tick);
    return !Engine.CancelRequested;
}

void TfrmDirspan::OpenScan(const std::string &file)
{
    Trail::Set("OpenScan");
    if (!Allows(TCommand::OpenScan))
        return;
    std::unique_ptr<TScanSession> session;
    QString problem;
    const QString name = DisplayText(file);
    const bool finished = WhileBusy(TRunState::LoadingScan, tr("Opening %1").arg(name), [&](const TBusyTick &tick) {
        try {
            session = TScanSession::Load(file, [&](std::uint64_t entries) {
                return tick(tr("%1 entries").arg(Number(static_cast<std::int64_t>(entries))), {});
            });
        } catch (const TScanSession::TStopped &) {
        } catch (const std::system_error &e) {
            problem = QString::fromLocal8Bit(std::strerror(e.code().value()));
        } catch (const std::exception &e) {
            problem = DisplayText(e.what());
        }
    });
    if (!problem.isEmpty()) {
        auto *message = new QMessageBox(QMessageBox::Warning, windowTitle(), tr("The scan could not be opened."),
                                        QMessageBox::Ok, this);
        message->setObjectName("ScanErrorMessage");
        message->setInformativeText(name + '\n' + problem);
        message->setAttribute(Qt::WA_DeleteOnClose);
        message->open();
        return;
    }
    if (!finished || !session)
        return; // cancelled: the window stays as it was
    ShowScan(std::move(session));
}

void TfrmDirspan::ShowScan(std::unique_ptr<TScanSession> session)
{
    // The disk's place is kept once, however many scans are opened in turn.
    if (Scan)
        session->Disk = std::move(Scan->Disk);
    else
        session->Disk = {WorkingPath, History, Forward};
    // The old model goes before the session it reads.
    QAbstractItemModel *old = ScanTreeView1->model();
    ScanTreeView1->setModel(nullptr);
    delete old;
    Scan = std::move(session);
    auto *model = new TScanTreeModel(*Scan, ScanTreeView1);
    ScanTreeView1->setModel(model);
    const bool treeHadFocus = ShellTreeView1->hasFocus();
    ShellTreeView1->hide();
    ScanTreeView1->show();
    if (treeHadFocus)
        ScanTreeView1->setFocus();
    ScanTreeView1->expand(model->RootIndex());
    ShowScanState();
    History.clear();
    Forward.clear();
    UpdateBackButton();
    shown_ = TShownCount{};
    WorkingPath = Scan->RootPath();
    actFindSizes->trigger();
}

void TfrmDirspan::CloseScan()
{
    Trail::Set("CloseScan");
    if (!Scan || !Allows(TCommand::CloseScan))
        return;
    LeaveScan();
    if (!WorkingPath.empty()) {
        actFindSizes->trigger();
        return;
    }
    BarGraph1->ClearBars();
    BarGraph1->WriteTitle({tr("Double click a location on the left")});
}

// Back to the disk's folder, Back and Forward as the scan found them; the
// caller shows what it wants.
void TfrmDirspan::LeaveScan()
{
    const TScanSession::TDiskState disk = std::move(Scan->Disk);
    const bool treeHadFocus = ScanTreeView1->hasFocus();
    ScanTreeView1->hide();
    ShellTreeView1->show();
    QAbstractItemModel *model = ScanTreeView1->model();
    ScanTreeView1->setModel(nullptr);
    delete model;
    Scan.reset();
    ShowScanState();
    shown_ = TShownCount{};
    WorkingPath = disk.WorkingPath;
    History = disk.History;
    Forward = disk.Forward;
    UpdateBackButton();
    if (treeHadFocus)
        ShellTreeView1->setFocus();
}

// The commands that act on the disk say why they are off.
void TfrmDirspan::ShowScanState()
{
    const bool scan = Scan != nullptr;
    if (scan && exploreHint_.isEmpty()) {
        exploreHint_ = tbtnExplore->toolTip();
        refreshHint_ = tbtnRefresh->toolTip();
    }
    const QString why = tr("This is a saved scan");
    tbtnExplore->setEnabled(!scan);
    tbtnRefresh->setEnabled(!scan);
    tbtnExplore->setToolTip(scan ? why : exploreHint_);
    tbtnRefresh->setToolTip(scan ? why : refreshHint_);
    actCloseScan->setEnabled(scan);
    if (!scan) {
        exploreHint_.clear();
        refreshHint_.clear();
    }
}

// Counts a folder of the scan for a run, handling events now and then so
// that Cancel is heard.
void TfrmDirspan::CountInScan(const std::string &path, const std::string &filter, TFolderCount &count,
                              const TCountHooks &hooks)
{
    Engine.CancelRequested = false;
    if (hooks.Listed)
        hooks.Listed();
    QElapsedTimer started;
    started.start();
    int shownPercent = -1;
    Scan->Count(path, filter, Measure, count, [&](std::uint64_t done, std::uint64_t entries) {
        // The share of the scan's entries counted, rather than the files
        // and bytes a walk shows: a scan is counted far faster than a disk.
        const int percent = static_cast<int>(done * 100 / std::max<std::uint64_t>(entries, 1));
        if (percent != shownPercent) {
            shownPercent = percent;
            ProgressBar1->setRange(0, 100);
            ProgressBar1->setValue(percent);
            lblCurrentFolder->setText(DisplayText(path));
            lblRunCounts->setText(tr("%1 of %2 entries")
                                      .arg(Number(static_cast<std::int64_t>(done)),
                                           Number(static_cast<std::int64_t>(entries))));
        }
        if (panStatus->isHidden() && started.elapsed() >= kPanelDelayMs)
            panStatus->show();
        QCoreApplication::processEvents();
        return !Engine.CancelRequested;
    });
}

void TfrmDirspan::FollowInScanTree(const std::string &path)
{
    auto *model = static_cast<TScanTreeModel *>(ScanTreeView1->model());
    const QModelIndex index = model->IndexOfFolder(path);
    if (!index.isValid())
        return;
    ScanTreeView1->setCurrentIndex(index);
    ScanTreeView1->scrollTo(index, QAbstractItemView::PositionAtTop);
    ScanTreeView1->expand(index);
}
