/*
 * Presents a scan's folders to Qt's tree views, listing each folder only when asked. An index
 * carries its node number plus one as its id, or kCloseId for the closing item. Children does the
 * listing: it sorts a folder's subfolders into children_ and notes each one's row and depth in
 * places_. The other methods read those two maps, so a folder's parent must be listed before its
 * own depth or row can be looked up; going down from the root keeps that order.
 */
#include "ScanTreeModel.h"

#include "DisplayText.h"
#include "FolderOrder.h"
#include "ScanSession.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QStyle>

#include <algorithm>

TScanTreeModel::TScanTreeModel(const TScanSession &session, QObject *parent)
    : QAbstractItemModel(parent), session_(session)
{
    // The icons are fetched once, as data() is asked for them again and again. The second argument
    // of fromTheme serves when the icon theme lacks the name.
    const QFileIconProvider icons;
    folderIcon_ = icons.icon(QFileIconProvider::Folder);
    scanIcon_ = QIcon::fromTheme(QStringLiteral("document-open"), icons.icon(QFileIconProvider::File));
    closeIcon_ = QIcon::fromTheme(QStringLiteral("window-close"),
                                  QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
}

// The returned reference stays good while other folders are listed: an unordered_map does not move
// its elements when it grows, and no list is ever erased. A folder other than the root must
// already be in places_, or Depth throws.
const std::vector<std::uint32_t> &TScanTreeModel::Children(std::uint32_t folder) const
{
    auto found = children_.find(folder);
    if (found != children_.end())
        return found->second;
    static const std::vector<std::uint32_t> none;
    const std::uint32_t depth = Depth(folder);
    if (depth >= kMaxDepth)
        return none;
    std::vector<std::uint32_t> folders = session_.Subfolders(folder);
    // Sorted as the disk's tree sorts its folders.
    TFolderEntries entries;
    // Each display text is made once here and not anew in every comparison. The sort then moves
    // positions only: subfolders 5, 8, 12 named c, a, b give the order 1, 2, 0, so node 8 gets row
    // 0, 12 row 1 and 5 row 2.
    entries.reserve(folders.size());
    for (std::uint32_t f : folders) {
        const std::string name(session_.Tree().Name(f));
        entries.push_back({name, DisplayText(name)});
    }
    std::vector<std::size_t> order(folders.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const TFolderOrder less;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(entries[a], entries[b]); });
    std::vector<std::uint32_t> sorted;
    sorted.reserve(folders.size());
    for (std::size_t i : order) {
        // The size before the push is the row the folder is about to take, so this must come
        // first.
        places_[folders[i]] = TPlace{static_cast<int>(sorted.size()), depth + 1};
        sorted.push_back(folders[i]);
    }
    return children_.emplace(folder, std::move(sorted)).first->second;
}

QModelIndex TScanTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid()) {
        // The two top rows are fixed: the scan's root, then the closing item.
        if (row == 0)
            return createIndex(0, 0, IdOf(0));
        if (row == 1)
            return createIndex(1, 0, kCloseId);
        return {};
    }
    // The closing item's id is no node number, so it is ruled out before FolderOf is used, here
    // and in the other methods.
    if (IsClose(parent))
        return {};
    const std::vector<std::uint32_t> &children = Children(FolderOf(parent));
    if (static_cast<std::size_t>(row) >= children.size())
        return {};
    return createIndex(row, 0, IdOf(children[static_cast<std::size_t>(row)]));
}

QModelIndex TScanTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || IsClose(child))
        return {};
    const std::uint32_t folder = FolderOf(child);
    // The root must be caught here: its Parent leads to no row in this model.
    if (folder == 0)
        return {};
    const std::uint32_t parent = session_.Tree().Node(folder).Parent;
    if (parent == 0)
        return RootIndex();
    // The parent's row is known: its own parent was listed to reach it.
    Children(session_.Tree().Node(parent).Parent);
    // Asking the map is enough, with no search through the siblings. The root has no place in it,
    // which is why it was handled above.
    return createIndex(places_.at(parent).Row, 0, IdOf(parent));
}

int TScanTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return 2;
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0 || IsClose(parent))
        return 0;
    return static_cast<int>(Children(FolderOf(parent)).size());
}

int TScanTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TScanTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    if (IsClose(parent))
        return false;
    // Without listing: whether any entry below it is a folder.
    const TScanTree &tree = session_.Tree();
    const std::uint32_t folder = FolderOf(parent);
    // A list already made answers at once, even when it is empty.
    if (const auto found = children_.find(folder); found != children_.end())
        return !found->second.empty();
    // The same limit as in Children; without it a folder at level 1000 would offer to expand and
    // then show nothing.
    if (Depth(folder) >= kMaxDepth)
        return false;
    // Steps from sibling to sibling and stops at the first folder, without reading or sorting
    // names. A folder holding only files has no children here.
    for (std::uint32_t child = folder + 1; child < tree.Node(folder).End; child = tree.Node(child).End)
        if (tree.Folder(child))
            return true;
    return false;
}

QVariant TScanTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (IsClose(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return tr("Close Scan");
        case Qt::ToolTipRole:
            return tr("Back to the folders of this computer (Ctrl+W)");
        case Qt::DecorationRole:
            return closeIcon_;
        default:
            return {};
        }
    }
    const std::uint32_t folder = FolderOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return folder == 0 ? session_.Caption() : DisplayText(session_.Tree().Name(folder));
    case Qt::ToolTipRole:
        // The root's label shows just the file's name and date, so its tip adds the scanned path
        // and the host.
        if (folder == 0)
            return DisplayText(session_.RootPath()) + '\n' + session_.TakenText();
        return {};
    case Qt::DecorationRole:
        return folder == 0 ? scanIcon_ : folderIcon_;
    default:
        return {};
    }
}

bool TScanTreeModel::IsClose(const QModelIndex &index) const
{
    return index.isValid() && index.internalId() == kCloseId;
}

std::string TScanTreeModel::PathOf(const QModelIndex &index) const
{
    if (!index.isValid() || IsClose(index))
        return {};
    return session_.PathOf(FolderOf(index));
}

QModelIndex TScanTreeModel::IndexOfFolder(const std::string &path) const
{
    const std::uint32_t folder = session_.FolderAt(path);
    if (folder == TScanTree::None)
        return {};
    // From the root down, without recursion: scans can be very deep.
    std::vector<std::uint32_t> chain;
    // Collects the folder and its ancestors below the root, deepest first. For the root itself the
    // chain stays empty and RootIndex is the answer.
    for (std::uint32_t i = folder; i != 0; i = session_.Tree().Node(i).Parent)
        chain.push_back(i);
    QModelIndex at = RootIndex();
    // Down to the deepest level the tree shows.
    const auto top = chain.rbegin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(chain.size()), kMaxDepth);
    for (auto i = chain.rbegin(); i != top; ++i) {
        // Listing the parent puts this folder into places_, which the next line reads before
        // index() could list anything. For a folder 1200 levels down the loop ends after 1000
        // steps, at its ancestor on that level.
        Children(session_.Tree().Node(*i).Parent);
        at = index(places_.at(*i).Row, 0, at);
    }
    return at;
}
