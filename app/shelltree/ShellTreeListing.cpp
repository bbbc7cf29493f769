// Folder listings in the tree: asked for in the background, merged into the
// nodes when they come, and asked for again when a watched folder changes.
#include "ShellTreeModel.h"

#include "FolderListing.h"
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
        model_, [model = model_, request, entries = std::move(entries)] { model->ApplyListing(request, entries); },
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

void TShellTreeModel::ApplyListing(quint64 request, const TFolderEntries &entries)
{
    const auto found = pending_.find(request);
    if (found == pending_.end())
        return; // the node went away meanwhile
    TShellTreeNode *node = found->second;
    pending_.erase(found);
    node->pendingRequest = 0;

    RemoveMissing(node, entries);
    InsertNew(node, entries);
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

void TShellTreeModel::InsertNew(TShellTreeNode *node, const TFolderEntries &entries)
{
    // Both the children and the listing are in TFolderOrder, so each run of
    // new names goes in just before the next child that was already there.
    std::unordered_set<std::string> known;
    for (const auto &child : node->children)
        known.insert(child->name);
    int position = 0;
    for (auto entry = entries.begin(); entry != entries.end();) {
        if (known.count(entry->name)) {
            ++position;
            ++entry;
            continue;
        }
        auto runEnd = entry;
        while (runEnd != entries.end() && !known.count(runEnd->name))
            ++runEnd;
        InsertChildren(node, position, entry, runEnd);
        position += static_cast<int>(runEnd - entry);
        entry = runEnd;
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
