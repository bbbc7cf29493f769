#include "LargestFiles.h"

#include <algorithm>

bool LargerFile(const TLargeFile &a, const TLargeFile &b) noexcept
{
    if (a.Bytes != b.Bytes)
        return a.Bytes > b.Bytes;
    // The length first: files thousands of folders deep share a prefix of
    // many kilobytes, which a comparison byte for byte reads again and
    // again; paths of different length differ in one look.
    if (a.Path.size() != b.Path.size())
        return a.Path.size() < b.Path.size();
    return a.Path < b.Path;
}

bool TLargestFiles::Takes(Size bytes, std::string_view folder, std::string_view name) const noexcept
{
    if (limit_ == 0)
        return false;
    if (heap_.size() < limit_)
        return true;
    const TLargeFile &last = heap_.front();
    if (bytes != last.Bytes)
        return bytes > last.Bytes;
    if (const std::size_t length = folder.size() + name.size(); length != last.Path.size())
        return length < last.Path.size();
    // folder + name < last.Path, byte for byte.
    const std::string_view kept(last.Path);
    const std::size_t head = std::min(folder.size(), kept.size());
    if (const int order = folder.compare(0, head, kept.substr(0, head)); order != 0)
        return order < 0;
    if (head < folder.size())
        return false; // kept is a proper prefix of folder
    return name < kept.substr(head);
}

void TLargestFiles::Add(TLargeFile file)
{
    if (!Takes(file.Bytes, file.Path))
        return;
    // With LargerFile as the heap's "less", its front is the file that
    // ranks last: the one to give up when a better one comes.
    if (heap_.size() == limit_) {
        std::pop_heap(heap_.begin(), heap_.end(), LargerFile);
        heap_.back() = std::move(file);
    } else {
        heap_.push_back(std::move(file));
    }
    std::push_heap(heap_.begin(), heap_.end(), LargerFile);
}

void TLargestFiles::Add(Size bytes, std::string_view folder, std::string_view name, std::int64_t modified)
{
    if (!Takes(bytes, folder, name))
        return;
    if (heap_.size() == limit_)
        std::pop_heap(heap_.begin(), heap_.end(), LargerFile);
    else
        heap_.emplace_back();
    TLargeFile &file = heap_.back();
    file.Bytes = bytes;
    file.Path.assign(folder).append(name);
    file.Modified = modified;
    std::push_heap(heap_.begin(), heap_.end(), LargerFile);
}

void TLargestFiles::Merge(const TLargestFiles &other)
{
    for (const TLargeFile &file : other.heap_)
        Add(file);
}

std::vector<TLargeFile> TLargestFiles::Sorted() const
{
    std::vector<TLargeFile> sorted = heap_;
    std::sort(sorted.begin(), sorted.end(), LargerFile);
    return sorted;
}
