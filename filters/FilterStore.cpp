#include "FilterStore.h"

#include "FilterMerge.h"

#include <sys/stat.h>

namespace FilterSet {

FilterLines TFilterStore::Load(const TFilterPlace &place)
{
    place_ = place;
    loaded_.clear();
    existed_ = false;
    intact_ = false;
    lineEnd_.clear();
    TLoadedFilters loaded = ReadFilterFile(place.File);
    existed_ = loaded.Exists;
    if (!loaded.Exists && !place.Defaults.empty())
        loaded = ReadFilterFile(place.Defaults);
    intact_ = loaded.Complete;
    loaded_ = loaded.Lines;
    lineEnd_ = loaded.LineEnd;
    return std::move(loaded.Lines);
}

TFilterSaveResult TFilterStore::Save(const FilterLines &lines)
{
    TFilterSaveResult result;
    if (place_.File.empty() || lines == loaded_)
        return result;

    // From here to the write, no other saver reads or writes the file: two
    // that both read before either wrote would each write over the other.
    PrepareFilterFolder(place_);
    const TFilterFileLock lock(place_.File, lockPatience_);

    // What is on disk now, and whether it still is what this window loaded.
    // Something that cannot be read at all in its place (a folder, say) is
    // left to the save, which writes a device in place and fails otherwise.
    TLoadedFilters now;
    bool readable = intact_;
    bool keepTheirs = !intact_;
    if (intact_) {
        try {
            now = ReadFilterFile(place_.File);
            readable = now.Complete;
            keepTheirs = !now.Complete;
        } catch (const FilterFileError &) {
            readable = false;
        }
    }

    const FilterLines *write = &lines;
    std::optional<TMergedFilters> merged;
    if (readable && now.Exists && (!existed_ || now.Lines != loaded_)) {
        merged = MergeFilterEdits(loaded_, lines, now.Lines);
        if (merged) {
            write = &merged->Lines;
            result.Merged = true;
        }
        keepTheirs = !merged || merged->OverrodeTheirs;
    }

    // The line ends of the version replaced, or of the one loaded when
    // that has gone since; a new file, or one that could not be read whole,
    // gets the usual ones.
    std::string_view lineEnd = DefaultLineEnd;
    if (readable && !now.LineEnd.empty())
        lineEnd = now.LineEnd;
    else if (readable && existed_ && !lineEnd_.empty())
        lineEnd = lineEnd_;

    if (keepTheirs) {
        struct stat st {};
        const bool present = ::lstat(place_.File.c_str(), &st) == 0;
        KeepAsBackup(place_.File);
        if (present)
            result.Notice = "The filter file \"" + place_.File + "\" " +
                            (readable ? "was changed by another window or program" : "could not be read whole") +
                            "; that version is kept as \"" + place_.File + ".bak\".";
    }
    SaveFilterFile(place_.File, *write, lineEnd);
    result.Written = true;

    // The disk now holds this window's list (with other windows' filters
    // merged in): a later save compares against it.
    loaded_ = lines;
    existed_ = true;
    intact_ = true;
    lineEnd_ = lineEnd;
    return result;
}

} // namespace FilterSet
