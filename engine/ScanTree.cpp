/*
 * Builds the tree by appending one node per entry in scan order and answers lookups by walking
 * that order: a folder's first child is the next index, and a child's End is the index of its next
 * sibling. BeginFolder, File and EndFolder share the stack of open folders and must nest under a
 * single root. A folder's End covers only itself until EndFolder sets it. Node and name chunks do
 * not move once taken, so views of stored names stay valid as the tree grows.
 */
#include "ScanTree.h"

#include "ScanMemory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

TScanEntry TScanTree::Entry(std::uint32_t i) const
{
    const TNode &node = Node(i);
    TScanEntry entry;
    entry.Name = Name(i);
    entry.ASize = node.ASize;
    entry.DSize = node.DSize;
    entry.Device = devices_[node.DeviceIndex];
    entry.Inode = node.Inode;
    entry.Links = node.Links;
    entry.Folder = node.Flags & IsFolder;
    entry.HardLinked = node.Flags & IsHardLinked;
    entry.ReadError = node.Flags & HasReadError;
    entry.NotRegular = node.Flags & IsNotRegular;
    entry.Excluded = node.Excluded;
    return entry;
}

std::size_t TScanTree::MemoryUsed() const noexcept
{
    // Chunks count in full however little of them is filled: the first entry alone accounts for
    // 65536 nodes.
    return nodes_.size() * kChunk * sizeof(TNode) + nameBytes_ + devices_.capacity() * sizeof(std::uint64_t) +
           open_.capacity() * sizeof(std::uint32_t) +
           (nodes_.capacity() + names_.capacity()) * sizeof(std::unique_ptr<char[]>);
}

// Checked before each chunk is taken, which is when the memory grows: the
// tree then holds at most one chunk of each kind more than it uses.
void TScanTree::Reserve(std::size_t bytes) const
{
    const std::size_t used = MemoryUsed();
    // Usage is compared first so that the subtraction cannot wrap around. Nothing is allocated
    // here; the caller does that once this returns.
    if (used > budget_ || bytes > budget_ - used)
        throw TScanMemoryLimit(budget_, size_);
}

std::uint64_t TScanTree::AddName(std::string_view name)
{
    if (name.size() > nameRoom_ - nameUsed_) {
        // A name never spans two chunks; a longer one gets one of its own.
        const std::size_t room = std::max(kNameChunk, name.size());
        Reserve(room);
        names_.push_back(std::make_unique_for_overwrite<char[]>(room));
        nameBytes_ += room;
        nameUsed_ = 0;
        nameRoom_ = room;
    }
    // The chunk's index goes in the high half and the byte within it in the low half: a name at
    // byte 5 of the third chunk gives (2 << 32) | 5. Name splits it the same way.
    const std::uint64_t offset = (static_cast<std::uint64_t>(names_.size() - 1) << 32) | nameUsed_;
    std::memcpy(names_.back().get() + nameUsed_, name.data(), name.size());
    nameUsed_ += name.size();
    return offset;
}

std::uint32_t TScanTree::DeviceIndex(std::uint64_t device)
{
    // Scans hold a handful of devices, and runs of entries share one.
    if (lastDevice_ < devices_.size() && devices_[lastDevice_] == device)
        return lastDevice_;
    for (std::uint32_t i = 0; i < devices_.size(); ++i)
        if (devices_[i] == device)
            return lastDevice_ = i;
    devices_.push_back(device);
    return lastDevice_ = static_cast<std::uint32_t>(devices_.size() - 1);
}

std::uint32_t TScanTree::Add(const TScanEntry &entry)
{
    // None must stay free as the mark for "no node", and size_ + 1, stored as End, must not wrap.
    if (size_ >= None - 1 || entry.Name.size() > UINT32_MAX)
        throw std::length_error("the scan holds too many entries");
    // Nodes without an open folder mean that the root has ended already.
    if (size_ != 0 && open_.empty())
        throw std::logic_error("an entry after the scan's root folder");
    // True when the next node starts a new chunk, at 0, 65536 and so on. The budget is tested
    // before AddName, so that a refusal here leaves the names untouched.
    if ((size_ & (kChunk - 1)) == 0)
        Reserve(kChunk * sizeof(TNode));
    TNode node;
    node.NameOffset = AddName(entry.Name);
    node.ASize = entry.ASize;
    node.DSize = entry.DSize;
    node.Inode = entry.Inode;
    node.Parent = open_.empty() ? None : open_.back();
    node.End = size_ + 1;
    node.NameLength = static_cast<std::uint32_t>(entry.Name.size());
    node.DeviceIndex = DeviceIndex(entry.Device);
    node.Links = entry.Links;
    node.Flags = static_cast<std::uint8_t>((entry.Folder ? IsFolder : 0) | (entry.HardLinked ? IsHardLinked : 0) |
                                           (entry.ReadError ? HasReadError : 0) |
                                           (entry.NotRegular ? IsNotRegular : 0));
    node.Excluded = entry.Excluded;
    if ((size_ & (kChunk - 1)) == 0)
        nodes_.push_back(std::make_unique_for_overwrite<TNode[]>(kChunk));
    At(size_) = node;
    return size_++;
}

void TScanTree::BeginFolder(const TScanEntry &folder)
{
    std::uint32_t node;
    if (open_.empty()) {
        node = Add(folder); // the root, or an error
    } else {
        // Refers into subfolders_, so it must not be used after the emplace_back below, which may
        // move the maps.
        auto &taken = subfolders_.back();
        const auto same = taken.find(folder.Name);
        if (same == taken.end()) {
            node = Add(folder);
        } else {
            // The counter stays in the map, so a later duplicate goes on from it. For three
            // folders "a", the second becomes "a (2)" and leaves 3, and the third becomes "a (3)".
            // If "a (2)" was listed already, the loop moves on to "a (3)".
            std::uint32_t &next = same->second;
            std::string name;
            do
                name = std::string(folder.Name) + " (" + std::to_string(next++) + ")";
            while (taken.contains(name));
            TScanEntry renamed = folder;
            renamed.Name = name;
            node = Add(renamed);
            Renamed.push_back({node, std::string(folder.Name)});
        }
        // Keyed by the stored name, as the map holds only views and the caller's text may be gone
        // after this call. A new name made above is thereby taken too.
        taken.emplace(Name(node), 2);
    }
    open_.push_back(node);
    subfolders_.emplace_back();
}

void TScanTree::File(const TScanEntry &file)
{
    if (open_.empty())
        throw std::logic_error("a file outside every folder");
    Add(file);
}

void TScanTree::EndFolder()
{
    if (open_.empty())
        throw std::logic_error("a folder ended that was not begun");
    // No later entry belongs to this folder: one at node 4 holding two files gets End 7.
    At(open_.back()).End = size_;
    open_.pop_back();
    subfolders_.pop_back();
}

std::string TScanTree::Path(std::uint32_t i) const
{
    std::vector<std::uint32_t> chain;
    // Climbs to the root at node 0, so the chain runs from the entry upwards and is read in
    // reverse below.
    for (; i != 0; i = Node(i).Parent)
        chain.push_back(i);
    std::string path(Name(0));
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    for (auto below = chain.rbegin(); below != chain.rend(); ++below) {
        // A root of "/" already ends in the separator: "etc" below it gives "/etc", not "//etc".
        if (path != "/")
            path += '/';
        path += Name(*below);
    }
    return path;
}

std::uint32_t TScanTree::FindFolder(std::string_view path) const
{
    if (size_ == 0)
        return None;
    std::string_view root = Name(0);
    // "/a/b/" is "/a/b"; "/" stays itself.
    const auto trimmed = [](std::string_view p) {
        while (p.size() > 1 && p.back() == '/')
            p.remove_suffix(1);
        return p;
    };
    root = trimmed(root);
    path = trimmed(path);
    if (path == root || path.empty() || path == ".")
        return 0;
    std::string_view rest = path;
    // The byte after the root's name must be a slash, or with the root "/data" the path
    // "/database" would count as below it. A path without a leading slash is taken as relative to
    // the root.
    if (path.starts_with(root) && (root == "/" || (path.size() > root.size() && path[root.size()] == '/')))
        rest = path.substr(root.size());
    else if (path.front() == '/')
        return None;
    std::uint32_t folder = 0;
    while (!rest.empty()) {
        const std::size_t cut = rest.find('/');
        const std::string_view piece = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        // Passes over doubled slashes and "."; ".." has no special meaning and is compared like a
        // name.
        if (piece.empty() || piece == ".")
            continue;
        std::uint32_t found = None;
        // Jumping to a child's End passes over its whole subtree, so only direct children are
        // compared. A file with the same name does not match.
        for (std::uint32_t child = folder + 1; child < Node(folder).End; child = Node(child).End)
            if (Folder(child) && Name(child) == piece) {
                found = child;
                break;
            }
        if (found == None)
            return None;
        folder = found;
    }
    return folder;
}
