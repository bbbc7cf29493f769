// Folder listings in the tree: asked for in the background, merged into the
// nodes when they come, and asked for again when a watched folder changes.
#include "ShellTreeModel.h"

#include "SubfolderListing.h"
#include "ShellTreeNode.h"

#include <QFile>
#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <unordered_set>

// The way from the listing threads to the model, for as long as it lives.
void TShellTreeModel::TListingPost::Post(quint64 request, TFolderEntries entries)
{
    std::lock_guard lock(mutex_);
    if (!model_)
        return;
    QMetaObject::invokeMethod(
        model_,
        [model = model_, request, entries = std::move(entries)]() mutable {
            model->ApplyListing(request, std::move(entries));
        },
        Qt::QueuedConnection);
}

void TShellTreeModel::TListingPost::Close()
{
    std::lock_guard lock(mutex_);
    model_ = nullptr;
}

void TShellTreeModel::RequestListing(TShellTreeNode *node)
{
    const quint64 request = ++lastRequest_;
    node->pendingRequest = request;
    pending_[request] = node;
    std::function<void()> list = [post = listingPost_, request, path = node->Path()] {
        post->Post(request, ListSubfolders(path));
    };
    try {
        std::thread(list).detach();
    } catch (const std::system_error &) {
        // No thread to be had: listed here, as the answer would have come.
        list();
    }
}

struct TShellTreeModel::TListingMerge {
    quint64 Request = 0;
    TFolderEntries Entries;
    // The node's children by name, as far as the merge knows them.
    std::unordered_set<std::string> Known;
    std::size_t Next = 0; // the first entry not merged yet
    int Position = 0;     // where Entries[Next] goes among the children
    // The node's number of children after the last slice: another count
    // means a path lookup added a child in between.
    std::size_t Children = 0;
};

void TShellTreeModel::ApplyListing(quint64 request, TFolderEntries entries)
{
    const auto found = pending_.find(request);
    if (found == pending_.end())
        return; // the node went away meanwhile
    TShellTreeNode *node = found->second;
    RemoveMissing(node, entries);
    auto merge = std::make_shared<TListingMerge>();
    merge->Request = request;
    merge->Entries = std::move(entries);
    for (const auto &child : node->children)
        merge->Known.insert(child->name);
    merge->Children = node->children.size();
    MergeSlice(merge);
}

void TShellTreeModel::MergeSlice(const std::shared_ptr<TListingMerge> &merge)
{
    const auto found = pending_.find(merge->Request);
    if (found == pending_.end())
        return; // the node went away meanwhile
    TShellTreeNode *node = found->second;
    const TFolderEntries &entries = merge->Entries;
    if (node->children.size() != merge->Children && merge->Next < entries.size()) {
        // Both the children and the listing are in TFolderOrder: the next
        // name goes before the first child that does not sort before it.
        merge->Known.clear();
        for (const auto &child : node->children)
            merge->Known.insert(child->name);
        const auto place = std::lower_bound(
            node->children.begin(), node->children.end(), entries[merge->Next],
            [this](const auto &child, const TFolderEntry &e) { return order_({child->name, child->caption}, e); });
        merge->Position = static_cast<int>(place - node->children.begin());
    }
    // Each run of new names goes in just before the next child that was
    // already there.
    const std::size_t end = std::min(entries.size(), merge->Next + kListingSlice);
    while (merge->Next < end) {
        std::size_t runEnd = merge->Next;
        while (runEnd < end && !merge->Known.count(entries[runEnd].name))
            ++runEnd;
        if (runEnd == merge->Next) {
            ++merge->Position;
            ++merge->Next;
            continue;
        }
        InsertChildren(node, merge->Position, entries.begin() + static_cast<std::ptrdiff_t>(merge->Next),
                       entries.begin() + static_cast<std::ptrdiff_t>(runEnd));
        merge->Position += static_cast<int>(runEnd - merge->Next);
        merge->Next = runEnd;
    }
    merge->Children = node->children.size();
    if (merge->Next < entries.size()) {
        QMetaObject::invokeMethod(this, [this, merge] { MergeSlice(merge); }, Qt::QueuedConnection);
        return;
    }

    pending_.erase(found);
    node->pendingRequest = 0;
    node->listed = true;
    Watch(node);
    if (node->children.empty()) {
        // Lets a view drop the node's expand button.
        const QModelIndex index = IndexOf(node);
        emit dataChanged(index, index);
    }
    if (node->relistWanted) {
        node->relistWanted = false;
        RequestListing(node);
    }
}

void TShellTreeModel::RemoveMissing(TShellTreeNode *node, const TFolderEntries &entries)
{
    if (node->children.empty())
        return;
    std::unordered_set<std::string> names;
    for (const auto &entry : entries)
        names.insert(entry.name);
    const QModelIndex parentIndex = IndexOf(node);
    auto &children = node->children;
    for (int last = static_cast<int>(children.size()) - 1; last >= 0; --last) {
        if (names.count(children[last]->name))
            continue;
        int first = last;
        while (first > 0 && !names.count(children[first - 1]->name))
            --first;
        beginRemoveRows(parentIndex, first, last);
        for (int i = first; i <= last; ++i)
            Forget(children[i].get());
        children.erase(children.begin() + first, children.begin() + last + 1);
        Renumber(node, first);
        endRemoveRows();
        last = first;
    }
}

void TShellTreeModel::InsertChildren(TShellTreeNode *parent, int position,
                                     TFolderEntries::const_iterator first,
                                     TFolderEntries::const_iterator last)
{
    const int count = static_cast<int>(last - first);
    std::vector<std::unique_ptr<TShellTreeNode>> added;
    added.reserve(count);
    for (auto entry = first; entry != last; ++entry) {
        auto node = std::make_unique<TShellTreeNode>();
        node->name = entry->name;
        node->caption = entry->caption;
        node->parent = parent;
        added.push_back(std::move(node));
    }
    beginInsertRows(IndexOf(parent), position, position + count - 1);
    parent->children.insert(parent->children.begin() + position,
                            std::make_move_iterator(added.begin()),
                            std::make_move_iterator(added.end()));
    Renumber(parent, position);
    endInsertRows();
}

void TShellTreeModel::Forget(TShellTreeNode *node)
{
    for (const auto &child : node->children)
        Forget(child.get());
    if (node->pendingRequest != 0)
        pending_.erase(node->pendingRequest);
    if (!node->watchedAs.isEmpty()) {
        watched_.remove(node->watchedAs, node);
        if (!watched_.contains(node->watchedAs))
            watcher_.removePath(node->watchedAs);
    }
}

void TShellTreeModel::Watch(TShellTreeNode *node)
{
    if (!node->watchedAs.isEmpty())
        return;
    const QByteArray path = QByteArray::fromStdString(node->Path());
    const QString text = QFile::decodeName(path);
    // The watcher takes paths as text; a path whose bytes do not survive the
    // trip cannot be watched, and its folder is refreshed only when listed anew.
    if (QFile::encodeName(text) != path)
        return;
    if (!watched_.contains(text))
        watcher_.addPath(text);
    node->watchedAs = text;
    watched_.insert(text, node);
}

void TShellTreeModel::FolderChanged(const QString &path)
{
    for (TShellTreeNode *node : watched_.values(path)) {
        // One listing at a time per folder; changes that come in meanwhile
        // ask for one more.
        if (node->pendingRequest != 0)
            node->relistWanted = true;
        else
            RequestListing(node);
    }
}
