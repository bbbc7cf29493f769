#pragma once
#include "MountTable.h"
#include "ShellTreeError.h"

#include <QTreeView>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TDiskSpaceWatch;
class TDiskRowDelegate;
class TShellTreeModel;

// The folder tree of the main window: the computer on top, expanded and
// selected at start, the user's home folder first under it (the tree made
// from the machine's own disks lists it), its disk volumes after and their folders (hidden
// ones too, files never) below. Folders are listed in the background when
// first expanded and refreshed when they change on disk. Names cannot be
// edited. A right click selects the node under the mouse and opens no menu.
//
// Paths are bytes, exactly as the file system has them.
//
// A double-click on a node emits QAbstractItemView::doubleClicked, after
// the click has selected the node, so SelectedPath() names it; Enter or
// Return, the keyboard's double-click, emits enterPressed. A click on blank
// space keeps the selection.
//
// Each disk shows its usage bar, asked for every few seconds while the tree
// is shown (TDiskSpaceWatch); a disk that does not answer in time says so,
// and a double-click or Enter on it does nothing, since looking into it
// would hang the window.
// Names are as wide as the pane: a name that does not fit ends in "…", and
// its hint shows it whole.
//
// The selected node is drawn in the highlight colour while the tree has the
// focus and in grey otherwise, so it stays in sight and the focus shows.
class TShellTreeView : public QTreeView {
    Q_OBJECT
public:
    // What SelectedPath() gives for the computer node: no folder's path.
    static constexpr std::string_view ComputerPath{};

    // Lists the disks of /proc/self/mountinfo under the computer, and follows
    // the mounts and unmounts that come later.
    explicit TShellTreeView(QWidget *parent = nullptr);
    // Lists the given volumes under the computer, in that order.
    explicit TShellTreeView(const std::vector<TMountedVolume> &volumes, QWidget *parent = nullptr);

    // The selected node's path: "/" for the root, no trailing "/" for other
    // folders, ComputerPath for the computer, empty when nothing is selected.
    std::string SelectedPath() const;
    bool HasSelectedNode() const;

    // Selects the folder at path (absolute), expanding each node above it
    // from the top down, and scrolls it into view. Throws TShellTreeError
    // "Error setting path: "path"" when path names no folder.
    void SetPath(const std::string &path);

    // Selects the home entry, if the tree has one, and scrolls it into view.
    void SelectHome();

    // Lists these disks from now on (TShellTreeModel::SetVolumes).
    void SetVolumes(const std::vector<TMountedVolume> &volumes);

    // Expands the selected node one level (its children, not theirs).
    void ExpandSelected();

    // Scrolls so that the selected node is the top visible item, as far as
    // the nodes below it allow.
    void ScrollSelectedToTop();

    // SetPath and ScrollSelectedToTop keep their node where they put it while
    // listings arrive and add rows before or after it, until the user
    // scrolls, clicks or types in the tree, or another node is selected.

    TShellTreeModel *ShellModel() const { return model_; }
    TDiskSpaceWatch *DiskWatch() const { return diskWatch_; }

    // Whether the node's name is cut to fit the pane.
    bool NameCut(const QModelIndex &index) const;
    // How a name shows in a node's hint; the name itself when unset.
    std::function<QString(const QString &name)> HintName;
    // The node's hint: its name as HintName shows it, when the node shows
    // the name cut or HintName changes it; empty otherwise.
    QString NameHint(const QModelIndex &index) const;

    // The selection's grey while the tree has no focus, between the base
    // and the text colour.
    static QColor InactiveSelection(const QColor &base, const QColor &text);

    using QTreeView::edit;

signals:
    // Enter or Return was pressed on the selected node.
    void enterPressed();

protected:
    // Every request to edit a name is refused, whatever triggered it.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void UseDesktopColours();
    QModelIndex SelectedIndex() const;
    void ShowAnchored(const QModelIndex &index, ScrollHint hint);
    void KeepAnchorInPlace();

    TShellTreeModel *model_;
    TDiskRowDelegate *delegate_;
    TDiskSpaceWatch *diskWatch_;
    QPersistentModelIndex anchor_;
    ScrollHint anchorHint_ = EnsureVisible;
    bool pressedOnBlank_ = false;
};
