#pragma once
#include "FolderEntry.h"
#include "FolderOrder.h"
#include "DiskSpace.h"
#include "MountTable.h"

#include <QAbstractItemModel>
#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct TShellTreeNode;

// The folders of the computer as a one-column tree: a computer node on top,
// the user's home folder (once SetHome names it) and the disk volumes under
// it, each one's folders below. Names are kept as
// the bytes the file system gives, so a name that is not valid UTF-8 keeps
// its exact path.
//
// A folder is listed when a view asks for its children (fetchMore), in a
// background thread, so that a folder of many thousands of subfolders does
// not hold up the window; the answer is merged in on the window's thread.
// A listed folder is watched and listed again when it changes on disk.
// Nothing is editable.
class TShellTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        // The node's path as bytes (QByteArray); empty for the computer.
        PathRole = Qt::UserRole + 1,
        // Of a disk and of the home folder, and invalid for other nodes: the
        // line beside its name (a disk's label or device, and whether it is
        // removable or on the network; the home folder's path), the text of
        // its usage bar ("412 GB free of 1 TB", "not
        // responding"), the share used (double, 0 to 1; invalid while
        // unknown) and whether that share is critical.
        DiskDetailRole,
        DiskUsageTextRole,
        DiskUsedRole,
        DiskCriticalRole,
        // Whether a name too long for the pane loses its middle rather than
        // its end: the recent folders' whole paths, whose ends tell them
        // apart.
        ElideMiddleRole,
    };

    // How many names of a listing are merged in one turn of the event loop.
    static constexpr std::size_t kListingSlice = 4096;

    explicit TShellTreeModel(const std::vector<TMountedVolume> &volumes, QObject *parent = nullptr);
    ~TShellTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    QModelIndex ComputerIndex() const;
    // The node's path as bytes; empty for the computer and for no node.
    std::string PathOf(const QModelIndex &index) const;
    // Whether the folder's full listing has arrived (the computer is listed
    // from the start).
    bool IsListed(const QModelIndex &index) const;

    // Brings the disks in line with a new list: disks gone are taken out
    // with their folders, new ones put in at their place in the list; the
    // disks that stay keep their folders and their place.
    void SetVolumes(const std::vector<TMountedVolume> &volumes);
    // The mount points of the disks, in the order listed.
    std::vector<std::string> MountPoints() const;
    // The places whose disk space the tree shows: the mount points, and the
    // home folder (the space of the disk that holds it).
    std::vector<std::string> SpacePlaces() const;
    // The latest word on the space at one of SpacePlaces(); its row is
    // redrawn.
    void SetDiskUsage(const std::string &place, const TDiskUsage &usage);

    // Lists the folder at path (absolute, as bytes) first under the computer,
    // as "Home": where a new user's files are, so where a first count starts.
    // An empty path takes the entry away.
    void SetHome(const std::string &path);
    // The home entry; invalid when there is none.
    QModelIndex HomeIndex() const;
    // Whether the node is a disk that did not answer in time.
    bool IsNotResponding(const QModelIndex &index) const;

    // Lists the folders under "Recent Folders", the last group of the
    // computer, which shows only while there are some.
    void SetRecentFolders(const std::vector<std::string> &paths);
    QModelIndex RecentGroupIndex() const;

    // The node of an existing folder given by its absolute path, found under
    // the volume with the longest mount point that holds it; the folders on
    // the way are added to the tree ahead of their listings where needed.
    // Invalid if the path is not absolute or names no folder.
    QModelIndex IndexOfFolder(const std::string &path);

private:
    TShellTreeNode *NodeOf(const QModelIndex &index) const;
    TShellTreeNode *RecentGroup() const;
    TShellTreeNode *Home() const;
    std::unique_ptr<TShellTreeNode> MakeVolumeNode(const TMountedVolume &volume) const;
    QModelIndex IndexOf(const TShellTreeNode *node) const;
    TShellTreeNode *VolumeHolding(const std::vector<std::string> &components,
                                  size_t *consumed) const;
    TShellTreeNode *ChildFor(TShellTreeNode *parent, const std::string &name);

    void RequestListing(TShellTreeNode *node);
    // A listing is merged into its node a slice of names at a time, one
    // slice per turn of the event loop: making the nodes of a folder of
    // 200,000 subfolders at once held the window for the better part of a
    // second.
    struct TListingMerge;
    void ApplyListing(quint64 request, TFolderEntries entries);
    void RemoveMissing(TShellTreeNode *node, const TFolderEntries &entries);
    void MergeSlice(const std::shared_ptr<TListingMerge> &merge);
    void InsertChildren(TShellTreeNode *parent, int position, TFolderEntries::const_iterator first,
                        TFolderEntries::const_iterator last);
    void Forget(TShellTreeNode *node);
    void Watch(TShellTreeNode *node);
    void FolderChanged(const QString &path);

    std::unique_ptr<TShellTreeNode> computer_;
    QIcon computerIcon_;
    QIcon volumeIcon_;
    QIcon folderIcon_;
    QIcon removableIcon_;
    QIcon networkIcon_;
    QIcon recentIcon_;
    QIcon homeIcon_;
    TFolderOrder order_;
    QFileSystemWatcher watcher_;
    QMultiHash<QString, TShellTreeNode *> watched_;
    std::unordered_map<quint64, TShellTreeNode *> pending_;
    quint64 lastRequest_ = 0;
    // Each listing on a thread of its own, never waited for: a folder on a
    // file system that does not answer (a hung FUSE or network mount) keeps
    // its own listing back, not the others nor the closing window. A folder
    // has one listing under way at most (pendingRequest), so its listings
    // still arrive in the order they were asked for. The threads post their
    // answers through this, which the model's end empties.
    struct TListingPost {
        explicit TListingPost(TShellTreeModel *model) : model_(model) {}
        void Post(quint64 request, TFolderEntries entries);
        void Close();

    private:
        std::mutex mutex_;
        TShellTreeModel *model_;
    };
    std::shared_ptr<TListingPost> listingPost_;
};
