#include "ShellTreeView.h"

#include "DiskRowDelegate.h"
#include "DiskSpaceWatch.h"
#include "MountTableWatch.h"
#include "ShellTreeModel.h"

#include <QApplication>

#include <QFont>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QToolTip>
#include <filesystem>
#include <utility>

namespace {

// $HOME as bytes, without a trailing "/"; empty when it names no folder, or
// the root, which the disks already list.
std::string HomeFolder()
{
    std::string home = qgetenv("HOME").toStdString();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    std::error_code error;
    if (home.empty() || home.front() != '/' || home == "/" || !std::filesystem::is_directory(home, error))
        return {};
    return home;
}

} // namespace

TShellTreeView::TShellTreeView(QWidget *parent) : TShellTreeView(ReadDiskVolumes(), parent)
{
    // Where a new user's files are, so where a first look starts.
    model_->SetHome(HomeFolder());
    diskWatch_->SetMountPoints(model_->SpacePlaces());
    // A stick plugged in or a share mounted shows up, and goes, at once.
    auto *mounts = new TMountTableWatch(this);
    connect(mounts, &TMountTableWatch::changed, this, [this] { SetVolumes(ReadDiskVolumes()); });
}

TShellTreeView::TShellTreeView(const std::vector<TMountedVolume> &volumes, QWidget *parent)
    : QTreeView(parent), model_(new TShellTreeModel(volumes, this)),
      diskWatch_(new TDiskSpaceWatch(
          [this](const std::string &mountPoint, const TDiskUsage &usage) { model_->SetDiskUsage(mountPoint, usage); },
          this))
{
    setModel(model_);
    delegate_ = new TDiskRowDelegate(this);
    setItemDelegate(delegate_);
    diskWatch_->SetMountPoints(model_->SpacePlaces());
    setHeaderHidden(true);
    // Names as wide as the pane; one that does not fit ends in "…" and shows
    // whole in its hint.
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRootIsDecorated(false);
    setIndentation(19);
    setFrameShape(QFrame::NoFrame);
    // Disks take two lines.
    setUniformRowHeights(false);
    setAnimated(false);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    // A double-click is the window's command to count a folder; the window
    // expands the node itself, so the view must not fold it back up.
    setExpandsOnDoubleClick(false);
    // No menu, and no passing the right click on to the window either.
    setContextMenuPolicy(Qt::PreventContextMenu);

    QFont treeFont(QStringLiteral("Tahoma"));
    treeFont.setPixelSize(11);
    setFont(treeFont);

    UseDesktopColours();

    connect(model_, &QAbstractItemModel::rowsInserted, this, &TShellTreeView::KeepAnchorInPlace);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TShellTreeView::KeepAnchorInPlace);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { anchor_ = QPersistentModelIndex(); });

    // The recent folders show open, as the disks do.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (parent == model_->ComputerIndex() && model_->RecentGroupIndex().isValid())
            expand(model_->RecentGroupIndex());
    });

    const QModelIndex computer = model_->ComputerIndex();
    expand(computer);
    setCurrentIndex(computer);
}

void TShellTreeView::UseDesktopColours()
{
    // The base and text colours are the desktop's, light or dark. The
    // selection stays in sight without the focus, in a grey between the
    // two, so that the highlight colour tells where the keyboard is.
    QPalette colours = QApplication::palette(this);
    const QColor base = colours.color(QPalette::Active, QPalette::Base);
    const QColor text = colours.color(QPalette::Active, QPalette::Text);
    const QColor grey = InactiveSelection(base, text);
    colours.setColor(QPalette::Inactive, QPalette::Highlight, grey);
    // So near to the base, the grey keeps the text as readable as the base does.
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    setPalette(colours);
}

void TShellTreeView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    // A theme changed while the program runs.
    if (event->type() == QEvent::ApplicationPaletteChange)
        UseDesktopColours();
}

QColor TShellTreeView::InactiveSelection(const QColor &base, const QColor &text)
{
    // 16 % of the way from base to text: RGB(214, 214, 214) on white.
    auto mix = [](int a, int b) { return a + (b - a) * 16 / 100; };
    return QColor(mix(base.red(), text.red()), mix(base.green(), text.green()), mix(base.blue(), text.blue()));
}

bool TShellTreeView::NameCut(const QModelIndex &index) const
{
    const QRect shown = visualRect(index);
    if (!index.isValid() || shown.isEmpty())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return delegate_->FullSizeHint(option, index).width() > shown.width();
}

QString TShellTreeView::NameHint(const QModelIndex &index) const
{
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString shown = HintName ? HintName(name) : name;
    return NameCut(index) || shown != name ? shown : QString();
}

bool TShellTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString hint = index.isValid() ? NameHint(index) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            // As plain text, whatever the name looks like.
            QToolTip::showText(help->globalPos(),
                               "<p style='white-space:pre'>" + hint.toHtmlEscaped() + "</p>", viewport(),
                               visualRect(index));
        return true;
    }
    return QTreeView::viewportEvent(event);
}

std::string TShellTreeView::SelectedPath() const
{
    return model_->PathOf(SelectedIndex());
}

bool TShellTreeView::HasSelectedNode() const
{
    return SelectedIndex().isValid();
}

void TShellTreeView::SetPath(const std::string &path)
{
    const QModelIndex target = model_->IndexOfFolder(path);
    if (!target.isValid())
        throw TShellTreeError("Error setting path: \"" + path + "\"");
    std::vector<QModelIndex> ancestors;
    for (QModelIndex above = target.parent(); above.isValid(); above = above.parent())
        ancestors.push_back(above);
    for (auto above = ancestors.rbegin(); above != ancestors.rend(); ++above)
        expand(*above);
    setCurrentIndex(target);
    ShowAnchored(target, EnsureVisible);
}

void TShellTreeView::SelectHome()
{
    const QModelIndex home = model_->HomeIndex();
    if (!home.isValid())
        return;
    setCurrentIndex(home);
    ShowAnchored(home, EnsureVisible);
}

void TShellTreeView::SetVolumes(const std::vector<TMountedVolume> &volumes)
{
    model_->SetVolumes(volumes);
    diskWatch_->SetMountPoints(model_->SpacePlaces());
    if (diskWatch_->IsRunning())
        diskWatch_->AskAll();
}

void TShellTreeView::ExpandSelected()
{
    const QModelIndex selected = SelectedIndex();
    if (selected.isValid())
        expand(selected);
}

void TShellTreeView::ScrollSelectedToTop()
{
    const QModelIndex selected = SelectedIndex();
    if (selected.isValid())
        ShowAnchored(selected, PositionAtTop);
}

bool TShellTreeView::edit(const QModelIndex &, EditTrigger, QEvent *)
{
    return false;
}

void TShellTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (current != anchor_)
        anchor_ = QPersistentModelIndex();
}

void TShellTreeView::mousePressEvent(QMouseEvent *event)
{
    anchor_ = QPersistentModelIndex();
    // The item view would clear the selection, leaving the window with no
    // folder to count; a press beside the nodes only takes the focus.
    pressedOnBlank_ = !indexAt(event->position().toPoint()).isValid();
    if (pressedOnBlank_) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TShellTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (std::exchange(pressedOnBlank_, false)) {
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void TShellTreeView::keyPressEvent(QKeyEvent *event)
{
    anchor_ = QPersistentModelIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && HasSelectedNode()) {
        if (!event->isAutoRepeat() && !model_->IsNotResponding(SelectedIndex()))
            emit enterPressed();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TShellTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (model_->IsNotResponding(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TShellTreeView::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    diskWatch_->Start();
}

void TShellTreeView::hideEvent(QHideEvent *event)
{
    diskWatch_->Stop();
    QTreeView::hideEvent(event);
}

void TShellTreeView::ShowAnchored(const QModelIndex &index, ScrollHint hint)
{
    anchor_ = index;
    anchorHint_ = hint;
    scrollTo(index, hint);
}

void TShellTreeView::KeepAnchorInPlace()
{
    if (!anchor_.isValid())
        return;
    // Rows added above move the node; rows added below may let it reach the
    // top. The scroll range must take in the new rows before the scroll.
    executeDelayedItemsLayout();
    updateGeometries();
    scrollTo(anchor_, anchorHint_);
}

QModelIndex TShellTreeView::SelectedIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? QModelIndex() : selected.front();
}
