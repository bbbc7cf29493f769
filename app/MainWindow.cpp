#include "MainWindow.h"

#include "Artwork.h"
#include "BarGraph.h"
#include "DesktopFont.h"
#include "ErrorReport.h"
#include "FilesPage.h"
#include "DuplicatesPage.h"
#include "FolderActions.h"
#include "FilterFile.h"
#include "FilterMenu.h"
#include "FolderListing.h"
#include "FolderPath.h"
#include "GradientStrip.h"
#include "HintTiming.h"
#include "LocationField.h"
#include "NameMarks.h"
#include "RoutineTrail.h"
#include "ScanFile.h"
#include "ShellTreeView.h"
#include "ToolButtonFit.h"
#include "HelpCommands.h"
#include "SiteAddresses.h"
#include "UrlOpener.h"
#include "Version.h"
#include "WalkThreads.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

using DesktopFont::PixelFont;
using DesktopFont::Scaled;

constexpr int kButtonSize = 53;
constexpr int kDropDownArrow = 14;

} // namespace

TfrmDirspan::TfrmDirspan(const TOptions &options, QWidget *parent)
    : QWidget(parent),
      filterFolder_(options.FilterFolder),
      settingsFile_(options.SettingsFile),
      exceptionHandler_([this](QObject *sender, const std::exception &e) { ApplicationEvents1Exception(sender, e); })
{
    setObjectName("frmDirspan");
    // More runnable workers than cores keep this thread from handling its
    // events in time; fewer leave the disk idle while they wait on it. The
    // walk gets its full count of workers, but only one a core goes in while
    // the processors are busy.
    Engine.Pacing = EventLoopPacing();
    BuildControls();
    BuildHistory(options);
    ConnectHandlers();
    // The window opens all the same, with the steps after a failure
    // skipped; the report shows once the event loop runs.
    const auto reportLater = [this] {
        QTimer::singleShot(0, this, [this, error = std::current_exception()] {
            TDirspanApplication::HandleException(this, error);
        });
    };
    bool created = false;
    try {
        FormCreate();
        created = true;
    } catch (...) {
        reportLater();
    }
    RestoreRemembered(options.Arguments);
    // The folder named is looked at with the stall limit the settings keep.
    if (created)
        try {
            OpenFirstFolder(options.Arguments);
        } catch (...) {
            reportLater();
        }
}

// Window destruction: the cache's records go with the engine.
TfrmDirspan::~TfrmDirspan()
{
    run_.Changed = nullptr; // the controls go with the window
    Engine.ClearFolderCache();
    Trail::Clear();
}

void TfrmDirspan::BuildControls()
{
    setWindowTitle("Dirspan");
    setFont(PixelFont("Arial", 13));
    move(569, 190);
    resize(Scaled(632), Scaled(486));
    // At least 640 x 390 with the frame around it.
    setMinimumSize(632, 356);
    PlaceOnScreen();
    setWindowIcon(Artwork::ApplicationIcon());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(Scaled(69));
    Panel1->setFrameShape(QFrame::NoFrame);
    auto *panelRow = new QHBoxLayout(Panel1);
    panelRow->setContentsMargins(0, 0, 8, 0);
    panelRow->setSpacing(0);
    BuildToolBar();
    panelRow->addWidget(ToolBar1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    panelRow->addStretch(1);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(258, 61);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(Artwork::Logo());
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(WebSiteUrl().isEmpty() ? tr("About Dirspan") : WebSiteUrl().toString());
    Help = new THelpCommands(*this);
    Image1->installEventFilter(this);
    panelRow->addWidget(Image1, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(Panel1);
    panLocation = new TLocationField(this);
    panLocation->StallLimit = [this] { return Engine.StallTimeout; };
    column->addWidget(panLocation);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(9);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);

    // The folder pane holds the disk's tree, or a saved scan's in its place.
    auto *panTrees = new QWidget(Splitter1);
    ShellTreeView1 = new TShellTreeView(panTrees);
    ShellTreeView1->setObjectName("ShellTreeView1");
    ShellTreeView1->setMinimumWidth(1);
    ShellTreeView1->setFont(PixelFont("Tahoma", 11));
    ShellTreeView1->HintName = [](const QString &name) { return WithVisibleMarks(name); };
    BuildScanTree(panTrees);

    ScrollBox1 = new QScrollArea(Splitter1);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setFont(PixelFont("Arial", 11));
    ScrollBox1->setMinimumWidth(1);
    // The desktop's base colour: white in a light theme, dark in a dark one;
    // the graph's text takes the matching text colour.
    ScrollBox1->setBackgroundRole(QPalette::Base);
    ScrollBox1->viewport()->setAutoFillBackground(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    ilstBarGrad.Add(MakeBarGradientStrip());
    BarGraph1 = new TBarGraph;
    BarGraph1->setObjectName("BarGraph1");
    BarGraph1->SetFont(PixelFont("Arial", 12));
    BarGraph1->resize(BarGraph1->width(), 42);
    BarGraph1->WriteTitle({tr("Double click a location on the left")});
    BarGraph1->SetMargin(Scaled(10));
    BarGraph1->SetBarHeight(Scaled(30));
    BarGraph1->SetBarSpacing(Scaled(10));
    BarGraph1->SetAutoScale(true);
    BarGraph1->SetScale(409.0);
    BarGraph1->SetBarGradiantImageList(&ilstBarGrad);
    BarGraph1->SetBarGradImageListIndex(0);
    ScrollBox1->setWidget(BarGraph1);
    BarGraph1->SetAlign(TAlign::alTop);

    FilesPage = new TFilesPage(*this, ScrollBox1);
    DuplicatesPage = new TDuplicatesPage(*this, FilesPage->Pages);

    Splitter1->addWidget(panTrees);
    Splitter1->addWidget(FilesPage->Pages);
    // Both sides keep their shares of a window made larger or smaller (a
    // splitter shares out in proportion to the sizes of the sides that
    // stretch): a maximised window's tree is not left at its designed width,
    // while paths and disk rows need the room as much as the bars do.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({Scaled(197), Scaled(632) - Scaled(197) - 9});
    column->addWidget(Splitter1, 1);

    BuildStatusPanel();
    column->addWidget(panStatus);

    BuildScanControls();

    setTabOrder(Panel1, ShellTreeView1);
    setTabOrder(ShellTreeView1, ScrollBox1);
    setTabOrder(ScrollBox1, panStatus);

    pmnuHistory = new QMenu(this);
    pmnuHistory->setObjectName("pmnuHistory");
    pmnuFilters = new QMenu(this);
    pmnuFilters->setObjectName("pmnuFilters");
    tbtnBack->setMenu(pmnuHistory);
    tbtnFileFilter->setMenu(pmnuFilters);

    actFindSizes = new QAction("actFindSizes", this);
    actExplore = new QAction("actExplore", this);
    actAddWorkingPathToHistory = new QAction("actAddWorkingPathToHistory", this);

    tmrParamExecute = new QTimer(this);
    tmrParamExecute->setInterval(100);

    // Back has nothing to go back to until a run pushes a folder, even when
    // start-up stops short of its own disabling.
    tbtnBack->setEnabled(false);
}

// The designed place suits a large screen only; on a small one, or with a
// large scale factor, the window would reach past the screen's edge.
void TfrmDirspan::PlaceOnScreen()
{
    // The title bar and borders are the window manager's and unknown before
    // the window first shows; this allows for a usual one.
    const QSize frame(8, 32);
    const QRect designed(pos(), size() + frame);
    QScreen *screen = QGuiApplication::screenAt(designed.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Moved only when it must: move() places the frame, setGeometry() the
    // area inside it, and moving to the place it already has would put the
    // window a title bar's height lower.
    const QPoint placed = PlaceWindow(designed, screen->availableGeometry()).topLeft();
    if (placed != designed.topLeft())
        move(placed);
}

void TfrmDirspan::BuildToolBar()
{
    ToolBar1 = new QToolBar(Panel1);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setFont(PixelFont("Arial", 11));
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMovable(false);
    ToolBar1->setContentsMargins(2, 0, 0, 0);
    ToolBar1->setStyleSheet("QToolBar { border: 1px; spacing: 0px; }");

    auto button = [this](const char *name, const QString &caption, const QString &hint, Artwork::Button picture,
                         bool dropDown) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setToolTipDuration(kHintStays);
        b->setIcon(Artwork::ButtonIcon(picture));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Set on each button: a style's own tool button font would otherwise
        // come before the tool bar's.
        b->setFont(ToolBar1->font());
        b->setIconSize(ToolBar1->iconSize());
        b->setAutoRaise(true);
        if (dropDown)
            b->setPopupMode(QToolButton::MenuButtonPopup);
        return b;
    };
    auto divider = [this](int width) {
        auto *d = new QWidget(ToolBar1);
        d->setFixedWidth(width);
        ToolBar1->addWidget(d);
    };
    tbtnFileFilter = button("tbtnFileFilter", FilterMenu::ItemName({}, 0), FilterButtonHint(FilterMenu::ItemName({}, 0)),
                            Artwork::FileFilter, true);
    tbtnBack = button("tbtnBack", tr("&Back"), tr("Back (Alt+Left); the arrow lists earlier folders (Alt+Down)"),
                      Artwork::Back, true);
    tbtnExplore = button("tbtnExplore", tr("&Explore"), tr("Open the folder in the file manager (Alt+E)"), Artwork::Explore,
                         false);
    tbtnRefresh = button("tbtnRefresh", tr("&Refresh"), tr("Count the folder again (F5)"), Artwork::Refresh, false);
    ToolBar1->addWidget(tbtnFileFilter);
    divider(10);
    ToolBar1->addWidget(tbtnBack);
    ToolBar1->addWidget(tbtnExplore);
    divider(8);
    ToolBar1->addWidget(tbtnRefresh);
    FitToolBar();
}

// The buttons keep their designed size, or grow to show their whole captions
// in a larger desktop font or for a long filter name; the tool bar and the
// panel grow with them.
void TfrmDirspan::FitToolBar()
{
    int buttonsWidth = 0;
    int height = kButtonSize;
    for (QToolButton *b : {tbtnFileFilter, tbtnBack, tbtnExplore, tbtnRefresh}) {
        const bool dropDown = b->popupMode() == QToolButton::MenuButtonPopup;
        const int arrow = dropDown ? kDropDownArrow : 0;
        b->setFixedSize(FittedToolButtonSize(*b, QSize(kButtonSize + arrow, kButtonSize), arrow));
        buttonsWidth += b->width();
        height = std::max(height, b->height());
    }
    // The designed 292 pixels hold four buttons of the designed size.
    constexpr int designedButtons = 2 * (kButtonSize + kDropDownArrow) + 2 * kButtonSize;
    ToolBar1->setFixedWidth(292 + std::max(0, buttonsWidth - designedButtons));
    Panel1->setFixedHeight(std::max(Scaled(69), height + 16));
    // The window is at least as wide as the row of tool bars and logo:
    // longer captions (German, a larger font) would otherwise push the
    // scans' button into an overflow menu.
    if (Panel1->layout())
        Panel1->setMinimumWidth(Panel1->layout()->sizeHint().width());
}

void TfrmDirspan::BuildStatusPanel()
{
    panStatus = new QFrame(this);
    panStatus->setObjectName("panStatus");
    panStatus->setFixedHeight(Scaled(46));
    panStatus->resize(632, Scaled(46));
    lblCurrentFolder = new QLabel(panStatus);
    lblCurrentFolder->setObjectName("lblCurrentFolder");
    lblCurrentFolder->setFont(PixelFont("Arial Narrow", 13));
    lblCurrentFolder->setTextFormat(Qt::PlainText);
    lblRunCounts = new QLabel(panStatus);
    lblRunCounts->setObjectName("lblRunCounts");
    lblRunCounts->setFont(PixelFont("Arial Narrow", 13));
    lblRunCounts->setTextFormat(Qt::PlainText);
    lblRunCounts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgressBar1 = new QProgressBar(panStatus);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    sbtnCancel = new QToolButton(panStatus);
    sbtnCancel->setObjectName("sbtnCancel");
    sbtnCancel->setText(tr("Cancel"));
    sbtnCancel->setAutoRaise(true);
    QFont cancelFont = PixelFont("Arial", 11);
    sbtnCancel->setFont(cancelFont);
    panStatus->installEventFilter(this);
    LayoutStatusPanel();
    panStatus->hide();
}

// The label and progress bar stretch with the panel; Cancel keeps to its
// right edge.
void TfrmDirspan::LayoutStatusPanel()
{
    // Designed at the default font; a larger one grows every height and the
    // parts sized for text.
    const int w = panStatus->width();
    const int countsWidth = Scaled(230);
    const int lineHeight = Scaled(16);
    const int cancelWidth = std::max(Scaled(65), sbtnCancel->sizeHint().width());
    lblCurrentFolder->setGeometry(8, Scaled(6), std::max(0, w - 25 - countsWidth), lineHeight);
    lblRunCounts->setGeometry(std::max(8, w - 9 - countsWidth), Scaled(6), countsWidth, lineHeight);
    ProgressBar1->setGeometry(8, Scaled(24), std::max(0, w - cancelWidth - 23), Scaled(17));
    sbtnCancel->setGeometry(w - cancelWidth - 9, Scaled(20), cancelWidth, Scaled(21));
}

void TfrmDirspan::ConnectHandlers()
{
    connect(actFindSizes, &QAction::triggered, this, Guarded([this] { actFindSizesExecute(); }));
    connect(actExplore, &QAction::triggered, this, Guarded([this] { actExploreExecute(); }));
    connect(actAddWorkingPathToHistory, &QAction::triggered, this,
            Guarded([this] { actAddWorkingPathToHistoryExecute(); }));
    connect(tmrParamExecute, &QTimer::timeout, this, Guarded([this] { tmrParamExecuteTimer(); }));
    connect(sbtnCancel, &QToolButton::clicked, this, Guarded([this] { sbtnCancelClick(); }));
    connect(tbtnBack, &QToolButton::clicked, this, Guarded([this] { tbtnBackClick(); }));
    connect(pmnuHistory, &QMenu::aboutToShow, this, Guarded([this] { pmnuHistoryPopup(); }));
    connect(tbtnExplore, &QToolButton::clicked, this, Guarded([this] { tbtnExploreClick(); }));
    connect(tbtnRefresh, &QToolButton::clicked, this, Guarded([this] { tbtnRefreshClick(); }));
    connect(tbtnFileFilter, &QToolButton::clicked, this, Guarded([this] { tbtnFileFilterClick(); }));
    connect(ShellTreeView1, &QAbstractItemView::doubleClicked, this, Guarded([this] { ShellTreeView1DblClick(); }));
    connect(ShellTreeView1, &TShellTreeView::enterPressed, this, Guarded([this] { ShellTreeView1DblClick(); }));
    BarGraph1->OnBarMouseDown = [this](TBar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                       int y) {
        Guarded([&] { BarGraph1BarMouseDown(sender, button, shift, x, y); })();
    };
    ConnectNavigationKeys();
    Actions = new TFolderActions(*this);
    ConnectConventionKeys();
    run_.Changed = [this] { ShowRunState(); };
}

// Every command's controls from the one table, whenever the run state
// changes: the trees and the bars open folders; the first tool bar holds
// the filter, Back, Explore and Refresh and the keys that live on it, the
// second the scans; the pages' tables; Escape cancels.
void TfrmDirspan::ShowRunState()
{
    using C = TRunCommand;
    const bool folders = run_.ShowsOn(C::OpenFolder);
    ShellTreeView1->setEnabled(folders);
    ScanTreeView1->setEnabled(folders);
    ScrollBox1->setEnabled(folders);
    FilesPage->SetRunning(!run_.ShowsOn(C::BrowsePages));
    DuplicatesPage->Page->setEnabled(run_.ShowsOn(C::BrowsePages));
    ToolBar1->setEnabled(run_.ShowsOn(C::ChooseFilter) || run_.ShowsOn(C::Back) || run_.ShowsOn(C::ShowOutside) ||
                         run_.ShowsOn(C::Refresh));
    ToolBar2->setEnabled(run_.ShowsOn(C::OpenScan) || run_.ShowsOn(C::SaveScan) || run_.ShowsOn(C::CloseScan));
    cancelKey_->setEnabled(run_.Allows(C::CancelRun));
}

void TfrmDirspan::FormCreate()
{
    Trail::Set("FormCreate");
    setWindowTitle("Dirspan (v" DIRSPAN_VERSION ")");
    filterPlace_ = filterFolder_.empty() ? FilterSet::FindFilterPlace()
                                         : FilterSet::FixedFilterPlace(FilterSet::FilterFilePath(filterFolder_));
    Filters = filterStore_.Load(filterPlace_);
    ActiveFilterIndex = 0;
    RefreshFilterList();
    // Hints show at once; each hinted widget keeps its hint up (kHintStays).
    ShowHintsAtOnce();
    tbtnBack->setEnabled(false);
    // The folder named on the command line: OpenFirstFolder, once the
    // settings are read.
}

std::string TfrmDirspan::FilterFilePath() const
{
    return filterPlace_.File;
}

void TfrmDirspan::closeEvent(QCloseEvent *event)
{
    try {
        // A delete under way stops between two entries and says how far it
        // got, rather than go on, unseen, or stop unreported.
        if (Actions)
            Actions->StopForClose();
        FormClose();
        SaveRemembered();
        event->accept();
        // A run under way would otherwise go on, hidden, to its end.
        Engine.CancelRequested = true;
    } catch (...) {
        // The list could not be written: the window stays open, and the
        // next close tries again.
        event->ignore();
        TDirspanApplication::HandleException(this, std::current_exception());
    }
}

void TfrmDirspan::FormClose()
{
    Trail::Set("FormClose");
    WriteFilterFile();
}

bool TfrmDirspan::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panStatus && event->type() == QEvent::Resize)
        LayoutStatusPanel();
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        Image1->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
        Image1Click();
    return QWidget::eventFilter(watched, event);
}

void TfrmDirspan::Image1Click()
{
    Trail::Set("Image1Click");
    if (!Allows(TCommand::OpenWebSite))
        return;
    // Without a web site of its own the logo tells about the program.
    if (WebSiteUrl().isEmpty()) {
        Help->ShowAbout();
        return;
    }
    try {
        OpenUrl(WebSiteUrl());
    } catch (...) {
        // The web site is a courtesy; nothing to report if it will not open.
    }
}

void TfrmDirspan::ApplicationEvents1Exception(QObject *, const std::exception &E)
{
    ShowErrorReport(E.what(), this);
}
