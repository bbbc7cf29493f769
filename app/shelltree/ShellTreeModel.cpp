#include "ShellTreeModel.h"

#include "SubfolderListing.h"
#include "ShellTreeNode.h"

#include <QFile>
#include <QFileIconProvider>
#include <algorithm>
#include <filesystem>

namespace {

bool IsFolder(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The names along an absolute path; "." and empty parts dropped, ".." taking
// back the name before it.
std::vector<std::string> SplitPath(const std::string &path)
{
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!part.empty() && part != ".") {
            components.push_back(part);
        }
        start = end + 1;
    }
    return components;
}

QString Text(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// A disk's label, or else its device, and what kind of disk it is.
QString DiskDetail(const TMountedVolume &volume)
{
    QStringList parts;
    if (!volume.label.empty())
        parts << Text(volume.label);
    else if (!volume.device.empty())
        parts << Text(volume.device);
    if (volume.removable)
        parts << QStringLiteral("removable");
    if (volume.network)
        parts << QStringLiteral("network");
    return parts.join(QStringLiteral(" \u00b7 "));
}

// The rows that carry a usage bar: the disks, and the home folder with the
// space of its disk.
bool ShowsSpace(const TShellTreeNode &node)
{
    return node.kind == TShellTreeNode::Kind::Volume || node.kind == TShellTreeNode::Kind::Home;
}

} // namespace

TShellTreeModel::TShellTreeModel(const std::vector<TMountedVolume> &volumes, QObject *parent)
    : QAbstractItemModel(parent), computer_(std::make_unique<TShellTreeNode>())
{
    const QFileIconProvider icons;
    computerIcon_ = icons.icon(QFileIconProvider::Computer);
    volumeIcon_ = icons.icon(QFileIconProvider::Drive);
    folderIcon_ = icons.icon(QFileIconProvider::Folder);
    removableIcon_ = QIcon::fromTheme(QStringLiteral("drive-removable-media"), volumeIcon_);
    networkIcon_ = icons.icon(QFileIconProvider::Network);
    recentIcon_ = QIcon::fromTheme(QStringLiteral("document-open-recent"), folderIcon_);
    homeIcon_ = QIcon::fromTheme(QStringLiteral("user-home"), folderIcon_);

    computer_->kind = TShellTreeNode::Kind::Computer;
    computer_->caption = tr("Computer");
    computer_->listed = true;
    for (const auto &volume : volumes) {
        auto node = MakeVolumeNode(volume);
        node->parent = computer_.get();
        node->row = static_cast<int>(computer_->children.size());
        computer_->children.push_back(std::move(node));
    }

    listingPost_ = std::make_shared<TListingPost>(this);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &TShellTreeModel::FolderChanged);
}

TShellTreeModel::~TShellTreeModel()
{
    // Answers still to come go nowhere; answers already posted die with the
    // object.
    listingPost_->Close();
}

QModelIndex TShellTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? IndexOf(computer_.get()) : QModelIndex();
    const TShellTreeNode *node = NodeOf(parent);
    if (!node || row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[row].get());
}

QModelIndex TShellTreeModel::parent(const QModelIndex &child) const
{
    const TShellTreeNode *node = NodeOf(child);
    return node ? IndexOf(node->parent) : QModelIndex();
}

int TShellTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return 1;
    const TShellTreeNode *node = NodeOf(parent);
    return node && parent.column() == 0 ? static_cast<int>(node->children.size()) : 0;
}

int TShellTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TShellTreeModel::data(const QModelIndex &index, int role) const
{
    const TShellTreeNode *node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->caption;
    case Qt::DecorationRole:
        switch (node->kind) {
        case TShellTreeNode::Kind::Computer:
            return computerIcon_;
        case TShellTreeNode::Kind::Home:
            return homeIcon_;
        case TShellTreeNode::Kind::Volume:
            return node->volume.network ? networkIcon_ : node->volume.removable ? removableIcon_ : volumeIcon_;
        case TShellTreeNode::Kind::Folder:
        case TShellTreeNode::Kind::Recent:
            return folderIcon_;
        case TShellTreeNode::Kind::RecentGroup:
            return recentIcon_;
        }
        return {};
    case DiskDetailRole:
        if (node->kind == TShellTreeNode::Kind::Home)
            return Text(node->name);
        if (node->kind != TShellTreeNode::Kind::Volume)
            return {};
        return DiskDetail(node->volume);
    case DiskUsageTextRole:
        if (!ShowsSpace(*node))
            return {};
        switch (node->usage.state) {
        case TDiskUsage::State::Known:
            return DiskSpaceText(node->usage.space);
        case TDiskUsage::State::NotResponding:
            return QStringLiteral("not responding");
        case TDiskUsage::State::Failed:
            return QStringLiteral("space unknown");
        case TDiskUsage::State::Unknown:
            return QString();
        }
        return {};
    case DiskUsedRole:
        if (!ShowsSpace(*node) || node->usage.state != TDiskUsage::State::Known)
            return {};
        return UsedFraction(node->usage.space);
    case DiskCriticalRole:
        if (!ShowsSpace(*node) || node->usage.state != TDiskUsage::State::Known)
            return {};
        return UsedFraction(node->usage.space) >= kCriticalUse;
    case Qt::ToolTipRole:
        return node->toolTip.isEmpty() ? QVariant() : QVariant(node->toolTip);
    case PathRole:
        return QByteArray::fromStdString(node->Path());
    case ElideMiddleRole:
        return node->kind == TShellTreeNode::Kind::Recent;
    default:
        return {};
    }
}

Qt::ItemFlags TShellTreeModel::flags(const QModelIndex &index) const
{
    return NodeOf(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TShellTreeModel::hasChildren(const QModelIndex &parent) const
{
    const TShellTreeNode *node = NodeOf(parent);
    if (!node)
        return !parent.isValid();
    // A folder not yet listed may have subfolders; it offers to expand until
    // its listing shows otherwise.
    return !node->listed || !node->children.empty();
}

bool TShellTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const TShellTreeNode *node = NodeOf(parent);
    return node && !node->listed && node->pendingRequest == 0;
}

void TShellTreeModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        RequestListing(NodeOf(parent));
}

QModelIndex TShellTreeModel::ComputerIndex() const
{
    return IndexOf(computer_.get());
}

std::string TShellTreeModel::PathOf(const QModelIndex &index) const
{
    const TShellTreeNode *node = NodeOf(index);
    return node ? node->Path() : std::string();
}

bool TShellTreeModel::IsListed(const QModelIndex &index) const
{
    const TShellTreeNode *node = NodeOf(index);
    return node && node->listed;
}

std::unique_ptr<TShellTreeNode> TShellTreeModel::MakeVolumeNode(const TMountedVolume &volume) const
{
    auto node = std::make_unique<TShellTreeNode>();
    node->kind = TShellTreeNode::Kind::Volume;
    node->name = volume.mountPoint;
    node->caption = Text(volume.mountPoint);
    node->volume = volume;
    if (!volume.device.empty()) {
        node->toolTip = QStringLiteral("%1 (%2)").arg(Text(volume.device), Text(volume.fsType));
        if (!volume.label.empty())
            node->toolTip.prepend(Text(volume.label) + QStringLiteral(": "));
    }
    return node;
}

void TShellTreeModel::SetVolumes(const std::vector<TMountedVolume> &volumes)
{
    const auto same = [](const TMountedVolume &a, const TMountedVolume &b) {
        return a.mountPoint == b.mountPoint && a.device == b.device && a.fsType == b.fsType && a.label == b.label
               && a.removable == b.removable && a.network == b.network;
    };
    const QModelIndex computer = IndexOf(computer_.get());
    auto &children = computer_->children;
    for (int row = static_cast<int>(children.size()) - 1; row >= 0; --row) {
        TShellTreeNode *node = children[row].get();
        if (node->kind != TShellTreeNode::Kind::Volume)
            continue;
        if (std::any_of(volumes.begin(), volumes.end(), [&](const auto &v) { return same(v, node->volume); }))
            continue;
        beginRemoveRows(computer, row, row);
        Forget(node);
        children.erase(children.begin() + row);
        Renumber(computer_.get(), row);
        endRemoveRows();
    }
    for (size_t i = 0; i < volumes.size(); ++i) {
        const bool present = std::any_of(children.begin(), children.end(), [&](const auto &child) {
            return child->kind == TShellTreeNode::Kind::Volume && same(child->volume, volumes[i]);
        });
        if (present)
            continue;
        const int disks = static_cast<int>(MountPoints().size());
        const int row = std::min(static_cast<int>(i), disks) + (Home() ? 1 : 0);
        auto node = MakeVolumeNode(volumes[i]);
        node->parent = computer_.get();
        beginInsertRows(computer, row, row);
        children.insert(children.begin() + row, std::move(node));
        Renumber(computer_.get(), row);
        endInsertRows();
    }
}

std::vector<std::string> TShellTreeModel::MountPoints() const
{
    std::vector<std::string> points;
    for (const auto &child : computer_->children)
        if (child->kind == TShellTreeNode::Kind::Volume)
            points.push_back(child->name);
    return points;
}

std::vector<std::string> TShellTreeModel::SpacePlaces() const
{
    std::vector<std::string> places = MountPoints();
    if (const TShellTreeNode *home = Home())
        places.push_back(home->name);
    return places;
}

void TShellTreeModel::SetDiskUsage(const std::string &place, const TDiskUsage &usage)
{
    for (const auto &child : computer_->children) {
        if (!ShowsSpace(*child) || child->name != place)
            continue;
        child->usage = usage;
        const QModelIndex index = IndexOf(child.get());
        emit dataChanged(index, index);
    }
}

bool TShellTreeModel::IsNotResponding(const QModelIndex &index) const
{
    const TShellTreeNode *node = NodeOf(index);
    return node && node->kind == TShellTreeNode::Kind::Volume
           && node->usage.state == TDiskUsage::State::NotResponding;
}

TShellTreeNode *TShellTreeModel::RecentGroup() const
{
    const auto &children = computer_->children;
    if (!children.empty() && children.back()->kind == TShellTreeNode::Kind::RecentGroup)
        return children.back().get();
    return nullptr;
}

TShellTreeNode *TShellTreeModel::Home() const
{
    const auto &children = computer_->children;
    if (!children.empty() && children.front()->kind == TShellTreeNode::Kind::Home)
        return children.front().get();
    return nullptr;
}

QModelIndex TShellTreeModel::HomeIndex() const
{
    return IndexOf(Home());
}

void TShellTreeModel::SetHome(const std::string &path)
{
    TShellTreeNode *home = Home();
    if (home && home->name == path)
        return;
    const QModelIndex computer = IndexOf(computer_.get());
    if (home) {
        beginRemoveRows(computer, 0, 0);
        Forget(home);
        computer_->children.erase(computer_->children.begin());
        Renumber(computer_.get(), 0);
        endRemoveRows();
    }
    if (path.empty())
        return;
    auto node = std::make_unique<TShellTreeNode>();
    node->kind = TShellTreeNode::Kind::Home;
    node->name = path;
    node->caption = tr("Home");
    node->toolTip = Text(path);
    node->parent = computer_.get();
    beginInsertRows(computer, 0, 0);
    computer_->children.insert(computer_->children.begin(), std::move(node));
    Renumber(computer_.get(), 0);
    endInsertRows();
}

QModelIndex TShellTreeModel::RecentGroupIndex() const
{
    return IndexOf(RecentGroup());
}

void TShellTreeModel::SetRecentFolders(const std::vector<std::string> &paths)
{
    TShellTreeNode *group = RecentGroup();
    if (group) {
        std::vector<std::string> shown;
        for (const auto &child : group->children)
            shown.push_back(child->name);
        if (shown == paths)
            return;
        // Replaced whole: ten rows at most, and a moved entry keeps no
        // state worth keeping.
        const int row = group->row;
        beginRemoveRows(IndexOf(computer_.get()), row, row);
        computer_->children.pop_back();
        endRemoveRows();
    }
    if (paths.empty())
        return;
    auto node = std::make_unique<TShellTreeNode>();
    node->kind = TShellTreeNode::Kind::RecentGroup;
    node->caption = tr("Recent Folders");
    node->listed = true;
    node->parent = computer_.get();
    node->row = static_cast<int>(computer_->children.size());
    for (const auto &path : paths) {
        auto recent = std::make_unique<TShellTreeNode>();
        recent->kind = TShellTreeNode::Kind::Recent;
        recent->name = path;
        recent->caption = Text(path);
        recent->toolTip = recent->caption;
        recent->listed = true;
        recent->parent = node.get();
        recent->row = static_cast<int>(node->children.size());
        node->children.push_back(std::move(recent));
    }
    beginInsertRows(IndexOf(computer_.get()), node->row, node->row);
    computer_->children.push_back(std::move(node));
    endInsertRows();
}

QModelIndex TShellTreeModel::IndexOfFolder(const std::string &path)
{
    if (path.empty() || path.front() != '/' || !IsFolder(path))
        return {};
    const std::vector<std::string> components = SplitPath(path);
    size_t consumed = 0;
    TShellTreeNode *node = VolumeHolding(components, &consumed);
    for (size_t i = consumed; node && i < components.size(); ++i)
        node = ChildFor(node, components[i]);
    return IndexOf(node);
}

TShellTreeNode *TShellTreeModel::NodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TShellTreeNode *>(index.internalPointer());
}

QModelIndex TShellTreeModel::IndexOf(const TShellTreeNode *node) const
{
    return node ? createIndex(node->row, 0, const_cast<TShellTreeNode *>(node)) : QModelIndex();
}

TShellTreeNode *TShellTreeModel::VolumeHolding(const std::vector<std::string> &components,
                                               size_t *consumed) const
{
    TShellTreeNode *best = nullptr;
    size_t bestLength = 0;
    for (const auto &volume : computer_->children) {
        if (volume->kind != TShellTreeNode::Kind::Volume)
            continue;
        const std::vector<std::string> mount = SplitPath(volume->name);
        const bool holds = mount.size() <= components.size()
                           && std::equal(mount.begin(), mount.end(), components.begin());
        if (holds && (!best || mount.size() > bestLength)) {
            best = volume.get();
            bestLength = mount.size();
        }
    }
    *consumed = bestLength;
    return best;
}

TShellTreeNode *TShellTreeModel::ChildFor(TShellTreeNode *parent, const std::string &name)
{
    auto &children = parent->children;
    const auto found = std::find_if(children.begin(), children.end(),
                                    [&](const auto &child) { return child->name == name; });
    if (found != children.end())
        return found->get();

    // Not listed yet (or made since the last listing): add it on its own;
    // the listing merges around it.
    std::string path = parent->Path();
    if (path != "/")
        path += '/';
    if (!IsFolder(path + name))
        return nullptr;
    const TFolderEntries entry{{name, QFile::decodeName(QByteArray::fromStdString(name))}};
    const auto place = std::lower_bound(
        children.begin(), children.end(), entry.front(),
        [this](const auto &child, const TFolderEntry &e) {
            return order_({child->name, child->caption}, e);
        });
    const int position = static_cast<int>(place - children.begin());
    InsertChildren(parent, position, entry.begin(), entry.end());
    return children[position].get();
}
