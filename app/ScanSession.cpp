/*
 * Keeps a saved scan in memory and answers for its folders from there. Load streams the file's
 * entries through TLoadProgress into the tree, then takes over the header and the trimmed root
 * path. Count and Feed find a folder by its path and replay its subtree through FeedNodes into a
 * sink; finished counts are kept in counts_. The code rests on the tree's numbering: node 0 is the
 * root, a subtree is one unbroken run of numbers, and End is the first number after it.
 */
#include "ScanSession.h"

#include "DisplayText.h"
#include "ScanCounter.h"
#include "ScanMemory.h"
#include "ScanReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace {

// How many entries go by between two calls of a progress callback: often
// enough for a window that answers, rarely enough to cost nothing.
constexpr std::uint32_t kEntriesPerCall = 16384;

// Builds the tree and tells how far it got.
class TLoadProgress : public TScanSink {
public:
    TLoadProgress(TScanTree &tree, const std::function<bool(std::uint64_t)> &progress)
        : tree_(tree), progress_(progress)
    {
    }
    void BeginFolder(const TScanEntry &folder) override
    {
        tree_.BeginFolder(folder);
        Tick();
    }
    void File(const TScanEntry &file) override
    {
        tree_.File(file);
        Tick();
    }
    void EndFolder() override { tree_.EndFolder(); }

private:
    void Tick()
    {
        // Folders and files both count, each after the tree has taken it, so the callback hears
        // 16384, 32768 and so on. The sink's methods return nothing, so an exception is what
        // carries the stop out through ReadFile.
        if (++entries_ % kEntriesPerCall == 0 && progress_ && !progress_(entries_))
            throw TScanSession::TStopped();
    }

    TScanTree &tree_;
    const std::function<bool(std::uint64_t)> &progress_;
    std::uint64_t entries_ = 0;
};

// Feeds the nodes of a folder's subtree in their order, closing each
// folder where its End says. Returns false when stopped.
bool FeedNodes(const TScanTree &tree, std::uint32_t folder, const std::string &name, TScanSink &sink,
               const TScanSession::TCountProgress &keepGoing)
{
    // Ends of the folders still open, the innermost last.
    std::vector<std::uint32_t> ends;
    const std::uint32_t end = tree.Node(folder).End;
    for (std::uint32_t i = folder; i < end; ++i) {
        // Node i is not fed yet, so i - folder is exactly the number already fed: the first call
        // reports 16383. Stopping here leaves the open folders without their EndFolder.
        if (keepGoing && (i - folder) % kEntriesPerCall == kEntriesPerCall - 1 && !keepGoing(i - folder, end - folder))
            return false;
        // One step can close several folders: when folders 1 and 2 both have End 3, reaching node
        // 3 closes 2 and then 1.
        while (!ends.empty() && i >= ends.back()) {
            sink.EndFolder();
            ends.pop_back();
        }
        TScanEntry entry = tree.Entry(i);
        // The top entry goes out under the caller's full path in place of the name the tree gives
        // it.
        if (i == folder)
            entry.Name = name;
        if (tree.Folder(i)) {
            sink.BeginFolder(entry);
            ends.push_back(tree.Node(i).End);
        } else {
            sink.File(entry);
        }
    }
    // Folders whose End is the end of the run, the top one among them, had no later node to close
    // them in the loop.
    while (!ends.empty()) {
        sink.EndFolder();
        ends.pop_back();
    }
    return true;
}

} // namespace

std::unique_ptr<TScanSession> TScanSession::Load(const std::string &file,
                                                 const std::function<bool(std::uint64_t)> &progress)
{
    // The constructor is private, out of reach of std::make_unique. If the read throws, the
    // pointer frees the half-loaded session.
    std::unique_ptr<TScanSession> session(new TScanSession);
    session->file_ = file;
    // A small compressed file can stand for far more entries than fit.
    session->tree_.SetMemoryBudget(ScanMemoryBudget());
    TLoadProgress sink(session->tree_, progress);
    // The header comes back only when the entries have been fed, so the tree gets its fields
    // afterwards.
    const TScanHeader header = TScanReader::ReadFile(file, sink);
    TScanTree &tree = session->tree_;
    tree.MinorVersion = header.MinorVersion;
    tree.ProgramName = header.ProgramName;
    tree.ProgramVersion = header.ProgramVersion;
    tree.Timestamp = header.Timestamp;
    tree.Host = header.Host;
    std::string root(tree.Name(0));
    // "/srv/data/" names the same folder as "/srv/data"; "/" stays itself.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    session->root_ = root;
    return session;
}

// Accepts the root itself or a path that continues it after a "/": with the root "/srv/data",
// "/srv/data/a" passes and "/srv/database" does not. The index into path stays in range, since a
// path that starts with the root and differs from it is longer.
std::uint32_t TScanSession::FolderAt(const std::string &path) const
{
    // Only the paths this session writes: the tree's lookup would also take
    // a path relative to the root, which the window never means.
    if (path != root_ && !(path.starts_with(root_) && (root_ == "/" || path[root_.size()] == '/')))
        return TScanTree::None;
    return tree_.FindFolder(path);
}

// Climbs the Parent links to node 0, then joins the names in reverse. Both node 0 and None give
// the bare root path.
std::string TScanSession::PathOf(std::uint32_t folder) const
{
    std::vector<std::uint32_t> chain;
    for (std::uint32_t i = folder; i != 0 && i != TScanTree::None; i = tree_.Node(i).Parent)
        chain.push_back(i);
    std::string path = root_;
    for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
        // The root "/" already ends in the separator; a second one would give "//srv", which
        // FolderAt's callers never write.
        if (path != "/")
            path += '/';
        path += tree_.Name(*i);
    }
    return path;
}

std::vector<std::uint32_t> TScanSession::Subfolders(std::uint32_t folder) const
{
    std::vector<std::uint32_t> folders;
    // End leads straight to the next sibling: a child 5 with End 8 is followed by 8, and nodes 6
    // and 7 are passed over. Files are stepped over the same way, so their End must lie beyond
    // them too.
    for (std::uint32_t child = folder + 1; child < tree_.Node(folder).End; child = tree_.Node(child).End)
        if (tree_.Folder(child))
            folders.push_back(child);
    return folders;
}

void TScanSession::Count(const std::string &path, const std::string &filter, TMeasure measure,
                         TFolderCount &count, const TCountProgress &keepGoing)
{
    const auto key = std::make_tuple(path, filter, measure);
    // Only finished counts of existing folders are stored, so a hit needs neither the folder
    // lookup nor a call of keepGoing.
    if (const auto found = counts_.find(key); found != counts_.end()) {
        count = found->second;
        return;
    }
    const std::uint32_t folder = FolderAt(path);
    if (folder == TScanTree::None)
        throw std::invalid_argument("no folder " + path + " in the scan");
    TScanCounter counter(path, filter, measure);
    const bool done = FeedNodes(tree_, folder, path, counter, keepGoing);
    count = std::move(counter.Count());
    // Set after the move, which replaces the whole of count.
    count.Measure = measure;
    if (!done) {
        count.Cancelled = true;
        return;
    }
    // A cancelled count has returned above, so asking again starts over and does not find partial
    // totals.
    counts_.emplace(key, count);
}

void TScanSession::Feed(const std::string &path, TScanSink &sink) const
{
    const std::uint32_t folder = FolderAt(path);
    if (folder == TScanTree::None)
        throw std::invalid_argument("no folder " + path + " in the scan");
    // With an empty callback FeedNodes cannot stop early, so its result says nothing here.
    FeedNodes(tree_, folder, path, sink, {});
}

namespace {

// Takes seconds since 1970 and shows them in the local time zone, with month names from the
// default locale.
QString DateText(std::int64_t timestamp)
{
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(timestamp), "d MMM yyyy HH:mm");
}

} // namespace

QString TScanSession::TakenText() const
{
    const QString host = DisplayText(tree_.Host);
    // A timestamp of zero or less counts as no date. Host and date go into one arg call, so a "%2"
    // inside the host name is not taken for a placeholder.
    if (tree_.Timestamp > 0)
        return host.isEmpty()
                   ? QCoreApplication::translate("TfrmDirspan", "Scan taken %1").arg(DateText(tree_.Timestamp))
                   : QCoreApplication::translate("TfrmDirspan", "Scan of %1 taken %2")
                         .arg(host, DateText(tree_.Timestamp));
    return host.isEmpty() ? QCoreApplication::translate("TfrmDirspan", "Saved scan")
                          : QCoreApplication::translate("TfrmDirspan", "Scan of %1").arg(host);
}

QString TScanSession::Caption() const
{
    const QString name = QFileInfo(QString::fromLocal8Bit(file_.c_str())).fileName();
    if (tree_.Timestamp <= 0)
        return name;
    return name + QStringLiteral(" \u2014 ") + DateText(tree_.Timestamp);
}
