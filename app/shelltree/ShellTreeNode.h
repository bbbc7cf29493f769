#pragma once
#include "DiskSpace.h"
#include "MountTable.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <string>
#include <vector>

// One node of the folder tree. The model owns the computer node; each node
// owns its children.
struct TShellTreeNode {
    // The computer lists the user's home folder first, then the disks
    // (volumes) and, last, the group of recent folders, whose entries are
    // shortcuts to folders anywhere.
    enum class Kind { Computer, Home, Volume, Folder, RecentGroup, Recent };

    Kind kind = Kind::Folder;
    // A folder's name as bytes; a volume's mount point; the home folder's or
    // a recent folder's whole path; empty for the computer and the recent group.
    std::string name;
    QString caption;
    QString toolTip;
    TShellTreeNode *parent = nullptr;
    // Kept equal to the node's place among its parent's children.
    int row = 0;
    std::vector<std::unique_ptr<TShellTreeNode>> children;
    // A full listing of the folder has been merged into children; before
    // that, children holds only the folders that a path lookup needed.
    bool listed = false;
    // The listing request whose answer the node waits for; 0 for none.
    quint64 pendingRequest = 0;
    // The folder changed on disk while a listing was under way: list it
    // again when that listing arrives.
    bool relistWanted = false;
    // The text under which the folder is watched for changes; empty if not.
    QString watchedAs;
    // A volume's mount and the last word on its space (for the home folder,
    // the space of the disk that holds it).
    TMountedVolume volume;
    TDiskUsage usage;

    // The node's folder path as bytes: "/" for the root, no trailing "/"
    // for other folders, empty for the computer and the recent group.
    std::string Path() const
    {
        switch (kind) {
        case Kind::Computer:
        case Kind::RecentGroup:
            return {};
        case Kind::Home:
        case Kind::Volume:
        case Kind::Recent:
            return name;
        case Kind::Folder:
            break;
        }
        std::string path = parent->Path();
        if (path != "/")
            path += '/';
        return path + name;
    }
};

// Puts the children from the given place on back in step with their row.
inline void Renumber(TShellTreeNode *parent, size_t from)
{
    for (size_t i = from; i < parent->children.size(); ++i)
        parent->children[i]->row = static_cast<int>(i);
}
