#include "FolderScanner.h"

#include "OnExit.h"
#include "RoutineTrail.h"
#include "Wildcard.h"

#include <sys/stat.h>

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;

bool IsDotOrDotDot(std::string_view name)
{
    return name == "." || name == "..";
}

void AppendDelimiter(std::string &path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
}

} // namespace

TFolderScanner::TFolderScanner() : readBuffer_(new char[kReadBufferSize]) {}

TFolderScanner::~TFolderScanner() = default;

std::vector<std::string> TFolderScanner::GetFolders(const std::string &path)
{
    Trail::Set("GetFolders");
    std::vector<std::string> result;
    if (!FolderExists(path))
        return result;
    std::string prefix = path;
    AppendDelimiter(prefix);
    TFolderReader reader(readBuffer_.get(), kReadBufferSize);
    reader.Open(prefix.c_str(), true);
    TListedEntry entry;
    while (reader.Next(entry))
        if (entry.IsFolder && !IsDotOrDotDot(entry.Name))
            result.push_back(prefix + std::string(entry.Name));
    return result;
}

Size TFolderScanner::GetTotalFileSize(const std::string &path, const std::string &filter, std::int64_t &count)
{
    Trail::Set("GetTotalFileSize");
    Size total = 0;
    count = 0;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    if (pseudo_.IsPseudo(path.c_str(), st.st_dev))
        return 0;
    std::string prefix = path;
    AppendDelimiter(prefix);
    TFolderReader reader(readBuffer_.get(), kReadBufferSize);
    reader.Open(prefix.c_str(), true);
    TListedEntry entry;
    while (reader.Next(entry)) {
        if (!entry.IsFolder && FileMatchesFilter(entry.Name, filter)) {
            total += reader.SizeOf(entry.Name);
            ++count;
        }
    }
    return total;
}

Size TFolderScanner::GetDirspan(const std::string &path, bool useCache, const std::string &filter)
{
    path_ = path;
    bool complete = true;
    return Walk(filter, useCache, /*top=*/true, complete);
}

// Walks the folder named by path_ (no trailing "/" needed). Each folder's
// entries are read into the shared buffers and the folder is closed before
// any subfolder is entered, so a tree as deep as paths allow never holds
// more than one folder open.
Size TFolderScanner::Walk(const std::string &filter, bool useCache, bool top, bool &complete)
{
    Trail::Set("GetDirspan");
    complete = true;
    struct stat st;
    // The folder asked about may be a link the user chose; inside the walk
    // links are files, so a folder replaced by a link since it was listed
    // is not followed either.
    const int rc = top ? ::stat(path_.c_str(), &st) : ::lstat(path_.c_str(), &st);
    if (path_.empty() || rc != 0 || !S_ISDIR(st.st_mode))
        return 0;
    const dev_t parentDevice = device_;
    if ((top || st.st_dev != device_) && pseudo_.IsPseudo(path_.c_str(), st.st_dev))
        return 0;
    device_ = st.st_dev;

    const std::size_t pathLength = path_.size();
    AppendDelimiter(path_);
    const std::size_t firstEntry = entries_.size();
    const std::size_t namesLength = names_.size();
    TOnExit restore{[&] {
        path_.resize(pathLength);
        entries_.resize(firstEntry);
        names_.resize(namesLength);
        device_ = parentDevice;
    }};

    if (useCache) {
        const auto found = FolderCache.find(std::string_view(path_));
        if (found != FolderCache.end() && found->second.FilterHasSizeInfo(filter))
            return found->second.GetFilterSize(filter);
    }

    ListInto(path_.c_str(), filter, top);
    const std::size_t lastEntry = entries_.size();
    const std::size_t folderLength = path_.size();

    Size total = 0;
    for (std::size_t i = firstEntry; i < lastEntry; ++i) {
        if (CancelRequested) {
            complete = false;
            break;
        }
        if (ProcessMessages)
            ProcessMessages();
        const TEntry entry = entries_[i];
        if (!entry.isFolder) {
            total += entry.size;
            continue;
        }
        const std::string_view name(names_.data() + entry.nameOffset, entry.nameLength);
        if (IsDotOrDotDot(name))
            continue;
        path_.append(name);
        bool subComplete = true;
        const Size sub = Walk(filter, useCache, /*top=*/false, subComplete);
        total += sub;
        if (subComplete) {
            path_ += '/';
            AddToFolderCache(path_, filter, sub);
        } else {
            // A stopped walk's partial total would later be served as if it
            // were complete.
            complete = false;
        }
        path_.resize(folderLength);
    }
    return total;
}

std::size_t TFolderScanner::ListInto(const char *path, const std::string &filter, bool followLink)
{
    TFolderReader reader(readBuffer_.get(), kReadBufferSize);
    if (!reader.Open(path, followLink))
        return 0;
    std::size_t count = 0;
    TListedEntry listed;
    while (reader.Next(listed)) {
        TEntry entry{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(listed.Name.size()),
                     listed.IsFolder, 0};
        if (listed.IsFolder)
            names_.append(listed.Name);
        else if (FileMatchesFilter(listed.Name, filter))
            entry.size = reader.SizeOf(listed.Name);
        entries_.push_back(entry);
        ++count;
    }
    return count;
}

void TFolderScanner::AddToFolderCache(const std::string &path, std::string_view filter, Size size)
{
    Trail::Set("AddToFolderCache");
    const auto found = FolderCache.find(std::string_view(path));
    if (found != FolderCache.end())
        found->second.SetFilterSize(filter, size);
    else
        FolderCache.emplace(path, TDirspan(filter, size));
}

void TFolderScanner::ClearFolderCache(std::string_view filter)
{
    Trail::Set("ClearFolderCache");
    for (auto &[path, record] : FolderCache)
        record.RemoveSizeInfo(filter);
}

void TFolderScanner::ClearFolderCache()
{
    Trail::Set("ClearFolderCache");
    FolderCache.clear();
}
