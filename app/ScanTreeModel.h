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
class TScanTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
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
    // The node of a folder of the scan by its path; invalid when none.
    QModelIndex IndexOfFolder(const std::string &path) const;

private:
    static constexpr quintptr kCloseId = 0xFFFFFFFFu;
    // Node ids are scan node numbers plus one, so that 0 is no node.
    static quintptr IdOf(std::uint32_t folder) { return static_cast<quintptr>(folder) + 1; }
    static std::uint32_t FolderOf(const QModelIndex &index) { return static_cast<std::uint32_t>(index.internalId() - 1); }
    const std::vector<std::uint32_t> &Children(std::uint32_t folder) const;

    const TScanSession &session_;
    QIcon folderIcon_, scanIcon_, closeIcon_;
    // Each listed folder's subfolders in the tree's order, and each one's row.
    mutable std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> children_;
    mutable std::unordered_map<std::uint32_t, int> rows_;
};
