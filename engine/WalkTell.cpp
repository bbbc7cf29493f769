// What a walk tells a sink that takes every entry of the folders it does
// not list: left out on purpose, given up, unreadable, or changed.
#include "WalkJob.h"

#include "FolderListing.h"
#include "WalkJobPrivate.h"

using namespace WalkJobPrivate;

std::string_view TWalkJob::EntryName(const TWalkNode *node) const
{
    if (node->Above)
        return node->NameInAbove();
    // A folder asked about by its path: named by it.
    const std::string_view path = node->Path;
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

void TWalkJob::TellLeftOut(TWalkNode *node, TWalkLeftOut why, const struct stat *st, int error) noexcept
{
    if (!Tell(node))
        return;
    try {
        entries_->FolderLeftOut(node->Number, EntryName(node), st, node->ParentDevice, why, error);
    } catch (...) {
        // The sink's own loss: it knows of it.
    }
}

void TWalkJob::TellNotOpened(TWalkNode *node, int at, int error) noexcept
{
    if (!entries_ || !node->Number || node->Told.load(std::memory_order_relaxed))
        return;
    // What is there now: a file or link put in its place, the folder still
    // (unreadable), or nothing.
    struct stat st;
    bool seen = false;
    if (at >= 0) {
        try {
            seen = StatAtRetry(at, std::string(node->NameInAbove()).c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
        } catch (...) {
        }
    }
    if (seen && !S_ISDIR(st.st_mode))
        TellLeftOut(node, TWalkLeftOut::Changed, &st, error);
    else if (IsChange(error))
        TellLeftOut(node, TWalkLeftOut::Changed, nullptr, error);
    else
        TellLeftOut(node, TWalkLeftOut::Unreadable, seen ? &st : nullptr, error);
}

void TWalkJob::TellAnswered(std::uint64_t number, std::string_view name, const TWalkAnswer &answer,
                            const struct stat *seen, dev_t runDevice) noexcept
{
    TWalkLeftOut why = TWalkLeftOut::Changed; // gone, or not a folder now
    if (answer.OtherFileSystem)
        why = TWalkLeftOut::OtherFileSystem;
    else if (answer.Pseudo)
        why = TWalkLeftOut::KernelFileSystem;
    else if (seen && S_ISDIR(seen->st_mode))
        why = TWalkLeftOut::Unreadable; // answered without being walked: not with entries
    try {
        entries_->FolderLeftOut(number, name, seen, runDevice, why, 0);
    } catch (...) {
    }
}

void TWalkJob::TellUnread(std::uint64_t number, std::string_view name, dev_t runDevice) noexcept
{
    try {
        entries_->FolderLeftOut(number, name, nullptr, runDevice, TWalkLeftOut::Unreadable, ENOMEM);
    } catch (...) {
    }
}
