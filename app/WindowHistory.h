#pragma once
#include "AnalysisCount.h"
#include "CountComparison.h"
#include "HistoryClock.h"
#include "Retention.h"
#include "WalkPool.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class QSettings;
class THistoryDatabase;
class THistoryWriter;
class TFolderScanner;

// The window's side of the count history: keeps each run's counts (on the
// writer's thread), compares a run's bars with an earlier count, and
// remembers the history settings between sessions.
//
// A run is kept whole, with a row for every folder under it, those the
// folder cache answered included: a later comparison reads one run's rows
// alone, and a folder missing from them would show as grown by its whole
// total. A run that holds nothing new is not kept again. Totals the cache
// answers were counted earlier in the session, so the earlier count a run
// is compared with is one made before the cache took them.
class TWindowHistory : public QObject {
    Q_OBJECT

public:
    struct TOptions {
        std::string File;         // empty: the usual place (HistoryPlace.h)
        std::string SettingsFile; // empty: settings.conf beside the usual history
        THistoryClock Clock = SystemNow;
        // Starts the writer's thread (tests refuse it); empty: std::thread.
        TThreadFactory ThreadFactory{};
        // Starts the thread a run's counts are made ready on for the writer
        // (tests refuse it); empty: std::thread. Without a thread they are
        // made ready on the caller's, as it waits.
        TThreadFactory RecordThreadFactory{};
    };

    explicit TWindowHistory(TOptions options, QObject *parent = nullptr);
    ~TWindowHistory() override;

    // Settings, remembered between sessions.
    bool Recording() const { return recording_; }
    void SetRecording(bool on);
    bool ShowChanges() const { return showChanges_; }
    void SetShowChanges(bool on);
    bool SortByChange() const { return sortByChange_; }
    void SetSortByChange(bool on);
    const TRetention &Retention() const { return retention_; }

    TCountTime Now() const { return clock_(); }

    // After a run that started at runTime: queues its counts, unless they
    // are all kept already. Made ready on a thread of their own: at 200,000
    // subfolders that is most of a second the window would not answer.
    // Comparisons need not wait for it; what changes the kept totals does.
    void Record(const TFolderScanner &engine, const std::string &folder, const std::string &filter,
                TMeasure measure, TFolderCount count, TCountTime runTime);
    // The run's bars against the last count of the folder made before the
    // session counted it, or against the count made at `chosen`.
    TCountComparison Compare(const std::string &folder, const std::string &filter, TMeasure measure,
                             const TFolderCount &count, const std::vector<TBarText> &bars, TCountTime runTime,
                             std::optional<TCountTime> chosen = std::nullopt);
    // When the folder was counted before this session's counts of it, newest
    // first: the choices of Compare With….
    std::vector<TCountTime> EarlierCounts(const std::string &folder, const std::string &filter, TMeasure measure,
                                          TCountTime runTime);

    // The folder cache dropped these totals: the next run counts afresh.
    void CacheCleared(const std::string &filter, TMeasure measure);
    void CacheCleared();

    // Deletes the database, after what is queued. False with a reason when
    // it could not.
    bool Forget(QString &error);

    // Waits until what is queued is written (tests).
    void WaitIdle();
    const std::string &File() const { return file_; }

signals:
    // Once per window: the history could not be written or read. The run
    // and its bars are not affected.
    void Fault(const QString &message);

private:
    using TKey = std::pair<std::string, TMeasure>;

    struct TRecordWork;
    void RecordNow(TRecordWork &work);
    // Waits for the counts being made ready, if any.
    void FinishRecording();
    THistoryWriter &Writer();
    THistoryDatabase &Reader();
    // The time before which counts are earlier than what the cache holds.
    TCountTime Before(const std::string &filter, TMeasure measure, TCountTime runTime) const;
    void SaveSetting(const char *key, bool value);
    void Say(const QString &message);

    std::string file_;
    THistoryClock clock_;
    TThreadFactory threadFactory_;
    std::unique_ptr<QSettings> settings_;
    bool recording_ = true;
    bool showChanges_ = false;
    bool sortByChange_ = false;
    TRetention retention_;
    bool said_ = false;
    // Per filter string and measure, since the cache last dropped them: the
    // totals kept, by a hash of the folder's absolute path (a folder of
    // 200,000 subfolders would hold as many paths again), and when the
    // first of them was counted. Two folders whose 64-bit hashes meet would
    // at worst let a run go unkept that repeats one of them.
    using TKeptTotal = std::pair<Size, std::int64_t>; // total, folders unreadable
    std::map<TKey, std::unordered_map<std::uint64_t, TKeptTotal>> kept_;
    std::map<TKey, TCountTime> since_;
    std::unique_ptr<THistoryDatabase> reader_;
    std::unique_ptr<THistoryWriter> writer_;
    TThreadFactory recordThreadFactory_;
    std::thread recorder_;
};
