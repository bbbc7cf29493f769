#pragma once
#include <QAbstractItemModel>
#include <QIcon>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TScanSession;

// The folders of a saved scan as a one-column tree for the folder pane: one
// top node, named after the scan's file and date, standing for the scan's
// root folder, its subfolders below it; and, after it, an item that closes
// the scan. A folder's subfolders are looked up when the view first asks
// for them and kept, sorted as the disk's folder tree sorts them.
//
// The tree reaches kMaxDepth levels below the scan's root and no deeper: a
// folder there shows no subfolders. Qt's tree view lays out its expanded
// folders one call deeper per level, so a scan nested a million deep, once
// expanded, would run it out of stack; the bars still go all the way down,
// and a deeper folder is found in the tree as its ancestor at that depth.
// Everything here walks a scan's depth by loops, never by recursion.
class TScanTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr std::uint32_t kMaxDepth = 1000;

    // The session must outlive the model.
    explicit TScanTreeModel(const TScanSession &session, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;

    QModelIndex RootIndex() const { return index(0, 0); }
    QModelIndex CloseIndex() const { return index(1, 0); }
    bool IsClose(const QModelIndex &index) const;
    // The folder's path in the scan; empty for the close item and no index.
    std::string PathOf(const QModelIndex &index) const;
    // The node of a folder of the scan by its path, or of its ancestor
    // kMaxDepth levels below the root when it lies deeper; invalid when the
    // scan has no such folder.
    QModelIndex IndexOfFolder(const std::string &path) const;

private:
    static constexpr quintptr kCloseId = 0xFFFFFFFFu;
    // Node ids are scan node numbers plus one, so that 0 is no node.
    static quintptr IdOf(std::uint32_t folder) { return static_cast<quintptr>(folder) + 1; }
    static std::uint32_t FolderOf(const QModelIndex &index) { return static_cast<std::uint32_t>(index.internalId() - 1); }
    const std::vector<std::uint32_t> &Children(std::uint32_t folder) const;
    // Levels below the root, of a folder the tree holds.
    std::uint32_t Depth(std::uint32_t folder) const { return folder == 0 ? 0 : places_.at(folder).Depth; }

    const TScanSession &session_;
    QIcon folderIcon_, scanIcon_, closeIcon_;
    // Each listed folder's subfolders in the tree's order, and each one's
    // row and depth.
    struct TPlace {
        int Row;
        std::uint32_t Depth;
    };
    mutable std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> children_;
    mutable std::unordered_map<std::uint32_t, TPlace> places_;
};
