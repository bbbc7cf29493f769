/*
 * Works out where the extra copies of duplicate files lie, as totals per folder and as the groups
 * touching one folder. Both functions skip the kept copy of each group, chosen by the same rule,
 * so their answers agree when given the same kept list. Paths are relative to the folder searched,
 * whose own path is the empty string.
 */
#include "DuplicateFolders.h"

#include "PathHold.h"

#include <algorithm>
#include <map>

namespace {

// A missing or out-of-range choice falls back to copy 0, so a short or empty kept list is allowed.
std::size_t KeptOf(const std::vector<std::size_t> &kept, std::size_t group, std::size_t copies)
{
    return group < kept.size() && kept[group] < copies ? kept[group] : 0;
}

std::string FolderOf(const std::string &path)
{
    // "a/b/x" gives "a/b", and "x" gives the empty string, which ends the upward walk in
    // ReclaimableFolders.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool Holds(const std::string &folder, const std::string &path)
{
    return folder.empty() || HoldsPathBelow(folder, path);
}

} // namespace

std::vector<TReclaimableFolder> ReclaimableFolders(const TDuplicateResult &result,
                                                   const std::vector<std::size_t> &kept)
{
    std::map<std::string, TReclaimableFolder> byPath;
    for (std::size_t g = 0; g < result.Groups.size(); ++g) {
        const TDuplicateGroup &group = result.Groups[g];
        const std::size_t keep = KeptOf(kept, g, group.Copies.size());
        for (std::size_t c = 0; c < group.Copies.size(); ++c) {
            if (c == keep)
                continue;
            // The folder of the copy and each one above it.
            std::string folder = FolderOf(group.Copies[c].Path);
            for (;;) {
                TReclaimableFolder &entry = byPath[folder];
                entry.Path = folder;
                // An extra copy of 10 bytes at "a/b/x" adds 10 bytes and one copy to "a/b", to "a"
                // and to "". A folder's figures therefore include those below it, and must not be
                // summed with its subfolders'.
                entry.Bytes += group.Bytes;
                ++entry.Copies;
                if (folder.empty())
                    break;
                folder = FolderOf(folder);
            }
        }
    }
    // Depth first: each folder, then its subfolders, the largest first.
    std::map<std::string, std::vector<const TReclaimableFolder *>> children;
    // The lists point into byPath, which must not lose entries from here on.
    for (const auto &[path, entry] : byPath)
        if (!path.empty())
            children[FolderOf(path)].push_back(&entry);
    for (auto &[parent, list] : children)
        std::sort(list.begin(), list.end(), [](const TReclaimableFolder *a, const TReclaimableFolder *b) {
            return a->Bytes != b->Bytes ? a->Bytes > b->Bytes : a->Path < b->Path;
        });
    std::vector<TReclaimableFolder> ordered;
    if (byPath.empty())
        return ordered;
    // The entry "" exists whenever byPath is not empty, since each upward walk ends there.
    std::vector<const TReclaimableFolder *> stack{&byPath.at("")};
    while (!stack.empty()) {
        const TReclaimableFolder *entry = stack.back();
        stack.pop_back();
        ordered.push_back(*entry);
        const auto found = children.find(entry->Path);
        // Pushed in reverse, so the largest subfolder is on top and its whole branch comes out
        // before the next sibling.
        if (found != children.end())
            stack.insert(stack.end(), found->second.rbegin(), found->second.rend());
    }
    return ordered;
}

std::vector<std::size_t> GroupsIn(const TDuplicateResult &result, const std::vector<std::size_t> &kept,
                                  const std::string &folder)
{
    std::vector<std::size_t> groups;
    for (std::size_t g = 0; g < result.Groups.size(); ++g) {
        const TDuplicateGroup &group = result.Groups[g];
        const std::size_t keep = KeptOf(kept, g, group.Copies.size());
        for (std::size_t c = 0; c < group.Copies.size(); ++c)
            if (c != keep && Holds(folder, group.Copies[c].Path)) {
                groups.push_back(g);
                // One extra copy is enough; stopping here lists the group once however many lie in
                // the folder.
                break;
            }
    }
    return groups;
}
