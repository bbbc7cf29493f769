#include "WindowHistory.h"

#include "CountRows.h"
#include "FolderScanner.h"
#include "HistoryDatabase.h"
#include "HistoryPlace.h"
#include "HistoryWriter.h"

#include <QMetaObject>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>
#include <system_error>

namespace {

// View settings such as Show Changes are state rather than configuration;
// they live beside the history they are about.
std::string DefaultSettingsFile()
{
    const std::string folder = HistoryFolder();
    return folder.empty() ? std::string() : folder + "/settings.conf";
}

} // namespace

TWindowHistory::TWindowHistory(TOptions options, QObject *parent)
    : QObject(parent), file_(options.File.empty() ? HistoryFile() : options.File), clock_(std::move(options.Clock)),
      threadFactory_(std::move(options.ThreadFactory)), recordThreadFactory_(std::move(options.RecordThreadFactory))
{
    const std::string settingsFile = options.SettingsFile.empty() ? DefaultSettingsFile() : options.SettingsFile;
    settings_ = std::make_unique<QSettings>(QString::fromLocal8Bit(settingsFile), QSettings::IniFormat);
    recording_ = settings_->value("History/Record", true).toBool();
    showChanges_ = settings_->value("History/ShowChanges", false).toBool();
    sortByChange_ = settings_->value("History/SortByChange", false).toBool();
    retention_.EveryCountDays = std::clamp(settings_->value("History/EveryCountDays", 30).toInt(), 1, 3650);
    retention_.KeepDays =
        std::clamp(settings_->value("History/KeepDays", 365).toInt(), retention_.EveryCountDays, 36500);
}

TWindowHistory::~TWindowHistory()
{
    // Writes what is queued; its thread ends before this object does.
    FinishRecording();
    writer_.reset();
}

void TWindowHistory::SaveSetting(const char *key, bool value)
{
    // The folder is private whoever makes it first.
    const std::string settingsFile = settings_->fileName().toStdString();
    MakeHistoryFolder(settingsFile.substr(0, settingsFile.find_last_of('/')));
    settings_->setValue(key, value);
    settings_->sync();
}

void TWindowHistory::SetRecording(bool on)
{
    // Totals counted while nothing was kept are not in the history: the
    // next run must not take them as kept.
    FinishRecording();
    if (!on)
        kept_.clear();
    recording_ = on;
    SaveSetting("History/Record", on);
}

void TWindowHistory::SetShowChanges(bool on)
{
    showChanges_ = on;
    SaveSetting("History/ShowChanges", on);
}

void TWindowHistory::SetSortByChange(bool on)
{
    sortByChange_ = on;
    SaveSetting("History/SortByChange", on);
}

void TWindowHistory::Say(const QString &message)
{
    if (said_)
        return;
    said_ = true;
    emit Fault(message);
}

THistoryWriter &TWindowHistory::Writer()
{
    if (!writer_) {
        // The writer's thread hands its fault to this thread. Without a
        // thread (the process is at its limit) it writes on this one.
        writer_ = std::make_unique<THistoryWriter>(
            file_, clock_, retention_,
            [this](const std::string &message) {
                QMetaObject::invokeMethod(
                    this,
                    [this, text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()))] {
                        Say(text);
                    },
                    Qt::QueuedConnection);
            },
            threadFactory_);
    }
    return *writer_;
}

THistoryDatabase &TWindowHistory::Reader()
{
    if (!reader_)
        reader_ = std::make_unique<THistoryDatabase>(file_);
    return *reader_;
}

struct TWindowHistory::TRecordWork {
    // The rows of the cache's totals under the folder that the count holds
    // none of, as the run left them: the next run, a Refresh or a deletion
    // may change the cache meanwhile.
    std::vector<TCountRow> CacheRows;
    std::string Folder;
    std::string Filter;
    TMeasure Measure;
    TFolderCount Count;
    TCountTime RunTime;
};

void TWindowHistory::FinishRecording()
{
    if (recorder_.joinable())
        recorder_.join();
}

void TWindowHistory::Record(const TFolderScanner &engine, const std::string &folder, const std::string &filter,
                            TMeasure measure, TFolderCount count, TCountTime runTime)
{
    if (!recording_ || file_.empty())
        return;
    // What the comparisons read is settled here, so that they need not wait
    // for the rows: the time before which counts are earlier than what the
    // cache holds (set with the first rows kept, which this run's are when
    // none are kept yet), and a connection opened anew after them.
    since_.try_emplace({filter, measure}, runTime);
    reader_.reset();
    auto work = std::make_shared<TRecordWork>(TRecordWork{{}, folder, filter, measure, std::move(count), runTime});
    const TFolderCacheMap &cache = engine.FolderCache;
    const TRowPaths paths(folder);
    const std::string &prefix = paths.Prefix();
    // The run's own subfolders and itself are left to the count's rows,
    // which the cache may hold older totals of (and which the thread checks
    // again, by their absolute paths).
    std::vector<std::string_view> own;
    for (const TFolderRow &row : work->Count.Rows)
        if (row.Kind == TRowKind::Subfolder && row.Counted)
            own.push_back(row.Path);
    std::ranges::sort(own);
    for (auto entry = cache.lower_bound(prefix); entry != cache.end() && entry->first.starts_with(prefix); ++entry) {
        const std::string_view path = std::string_view(entry->first).substr(0, entry->first.size() - 1);
        if (entry->first == prefix ? !work->Count.Cancelled : std::ranges::binary_search(own, path))
            continue;
        if (const TDirspan::TFilterSize *held = entry->second.Find(filter, measure))
            work->CacheRows.push_back(TCountRow{paths.Absolute(entry->first), held->Value, held->Unreadable().Count});
    }
    // One run's rows after another's, each thread ending its predecessor's
    // first: a descent just after a long count does not wait for its rows.
    auto before = std::make_shared<std::thread>(std::move(recorder_));
    std::function<void()> record = [this, work, before] {
        if (before->joinable())
            before->join();
        try {
            RecordNow(*work);
        } catch (const std::exception &e) {
            // Told on the window's thread, as the writer's faults are.
            QMetaObject::invokeMethod(
                this, [this, text = QString::fromLocal8Bit(e.what())] { Say(text); }, Qt::QueuedConnection);
        }
    };
    try {
        recorder_ = recordThreadFactory_ ? recordThreadFactory_(record) : std::thread(record);
    } catch (const std::system_error &) {
        // No thread to be had: made ready here, as the run waits.
        record();
    }
}

void TWindowHistory::RecordNow(TRecordWork &work)
{
    const std::string &folder = work.Folder;
    const std::string &filter = work.Filter;
    const TMeasure measure = work.Measure;
    const TFolderCount &count = work.Count;
    const TCountTime runTime = work.RunTime;
    // A run that holds nothing new (the bars shown again, a folder the cache
    // answers whole) repeats counts kept already, at the time they were made.
    std::unordered_map<std::uint64_t, TKeptTotal> &kept = kept_[{filter, measure}];
    const auto hashOf = [](std::string_view path) { return static_cast<std::uint64_t>(std::hash<std::string_view>{}(path)); };
    const auto known = [&](std::string_view path, Size total, std::int64_t unreadable) {
        const auto found = kept.find(hashOf(path));
        return found != kept.end() && found->second == TKeptTotal{total, unreadable};
    };
    // When the run walked no folder below its own, every total under its
    // subfolders is the cache's; had one changed since it was kept, the
    // subfolder's total above it would have too. Its own rows tell, without
    // going through the cache's folders below (200,000 of them, say), nor
    // making a row of each subfolder to ask.
    if (count.FoldersListed <= 1 && !count.Cancelled) {
        const TRowPaths paths(folder);
        bool all = known(paths.Folder(), count.RunningTotal, count.UnreadableCount());
        std::string path;
        for (std::size_t i = 0; all && i < count.Rows.size(); ++i) {
            const TFolderRow &subfolder = count.Rows[i];
            if (subfolder.Kind != TRowKind::Subfolder || !subfolder.Counted)
                continue;
            path = paths.Absolute(subfolder.Path);
            all = known(path, subfolder.Total, subfolder.Unreadable.Count);
        }
        if (all)
            return;
    }
    // Every folder under the run, those the cache answered too: the rows of
    // one run are all that a later comparison with it reads.
    TCountBatch batch;
    batch.Time = runTime;
    batch.Filter = filter;
    batch.Measure = measure;
    batch.Folder = TRowPaths(folder).Folder();
    if (!batch.Folder.empty()) {
        // Into the cache's rows, made on the window's thread: a second list
        // of 200,000 rows made on this one would stay in its own heap.
        std::vector<TCountRow> own = OwnRows(count, TRowPaths(folder));
        std::ranges::sort(own, {}, &TCountRow::Path);
        // A folder the count holds a row of keeps that row: the cache may
        // hold an older total of it.
        std::erase_if(work.CacheRows, [&](const TCountRow &row) {
            return std::ranges::binary_search(own, row.Path, {}, &TCountRow::Path);
        });
        batch.Rows = std::move(work.CacheRows);
        batch.Rows.insert(batch.Rows.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
        // In path order, so that a folder's subfolders are written together.
        std::ranges::sort(batch.Rows, {}, &TCountRow::Path);
    }
    if (std::all_of(batch.Rows.begin(), batch.Rows.end(),
                    [&](const TCountRow &row) { return known(row.Path, row.Total, row.Unreadable); }))
        return;
    for (const TCountRow &row : batch.Rows)
        kept.insert_or_assign(hashOf(row.Path), TKeptTotal{row.Total, row.Unreadable});
    // The connection to compare with was closed in Record: one held between
    // runs would keep a file that is no database at all from being started
    // anew.
    Writer().Submit(std::move(batch));
}

TCountTime TWindowHistory::Before(const std::string &filter, TMeasure measure, TCountTime runTime) const
{
    const auto found = since_.find({filter, measure});
    return found == since_.end() ? runTime : std::min(runTime, found->second);
}

TCountComparison TWindowHistory::Compare(const std::string &folder, const std::string &filter, TMeasure measure,
                                         const TFolderCount &count, const std::vector<TBarText> &bars,
                                         TCountTime runTime, std::optional<TCountTime> chosen)
{
    if (file_.empty())
        return {};
    const TCountTime before = chosen ? *chosen + 1 : Before(filter, measure, runTime);
    TCountComparison comparison = CompareWithEarlierCount(Reader(), folder, filter, measure, count, bars, before);
    if (!Reader().Status().Ok())
        Say(QString::fromStdString(Reader().Status().Message));
    return comparison;
}

std::vector<TCountTime> TWindowHistory::EarlierCounts(const std::string &folder, const std::string &filter,
                                                      TMeasure measure, TCountTime runTime)
{
    if (file_.empty())
        return {};
    std::vector<TCountTime> times = Reader().CountTimes(AbsoluteFolder(folder), filter, measure);
    const TCountTime before = Before(filter, measure, runTime);
    std::erase_if(times, [&](TCountTime t) { return t >= before; });
    std::reverse(times.begin(), times.end());
    return times;
}

void TWindowHistory::CacheCleared(const std::string &filter, TMeasure measure)
{
    FinishRecording();
    kept_.erase({filter, measure});
    since_.erase({filter, measure});
}

void TWindowHistory::CacheCleared()
{
    FinishRecording();
    kept_.clear();
    since_.clear();
}

bool TWindowHistory::Forget(QString &error)
{
    FinishRecording();
    reader_.reset();
    std::string reason;
    bool ok = true;
    if (writer_) {
        ok = writer_->Forget(reason);
    } else if (!THistoryDatabase::Forget(file_)) {
        ok = false;
        reason = std::strerror(errno);
    }
    // What the cache holds was counted before: a run that holds nothing
    // else is not kept again.
    error = QString::fromStdString(reason);
    return ok;
}

void TWindowHistory::WaitIdle()
{
    FinishRecording();
    if (writer_)
        writer_->WaitIdle();
}
