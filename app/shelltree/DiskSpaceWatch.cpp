#include "DiskSpaceWatch.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

struct TDiskSpaceWatch::TShared {
    std::mutex mutex;
    // Cleared when the watch goes; answers that come later are dropped.
    TDiskSpaceWatch *watch = nullptr;
};

namespace {

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool operator==(const TDiskSpace &a, const TDiskSpace &b)
{
    return a.total == b.total && a.free == b.free && a.available == b.available;
}

bool operator==(const TDiskUsage &a, const TDiskUsage &b)
{
    return a.state == b.state && (a.state != TDiskUsage::State::Known || a.space == b.space);
}

} // namespace

TDiskSpaceWatch::TDiskSpaceWatch(Callback onChange, QObject *parent)
    : QObject(parent), onChange_(std::move(onChange)), shared_(std::make_shared<TShared>())
{
    shared_->watch = this;
    refresh_.setInterval(3000);
    connect(&refresh_, &QTimer::timeout, this, &TDiskSpaceWatch::AskAll);
    overdue_.setSingleShot(true);
    overdue_.setTimerType(Qt::PreciseTimer);
    connect(&overdue_, &QTimer::timeout, this, &TDiskSpaceWatch::CheckOverdue);
}

TDiskSpaceWatch::~TDiskSpaceWatch()
{
    // Answers already posted go with this object's pending events.
    std::lock_guard lock(shared_->mutex);
    shared_->watch = nullptr;
}

void TDiskSpaceWatch::SetMountPoints(const std::vector<std::string> &mountPoints)
{
    std::map<std::string, TDisk> disks;
    for (const auto &point : mountPoints) {
        const auto known = disks_.find(point);
        disks[point] = known != disks_.end() ? known->second : TDisk{};
        // The disk at this place may be another one now, shown afresh:
        // the next word on it is news.
        disks[point].usage = TDiskUsage{};
    }
    disks_ = std::move(disks);
}

void TDiskSpaceWatch::SetIntervals(int refreshMs, int timeoutMs)
{
    refresh_.setInterval(refreshMs);
    timeoutMs_ = timeoutMs;
}

void TDiskSpaceWatch::Start()
{
    if (refresh_.isActive())
        return;
    refresh_.start();
    AskAll();
}

void TDiskSpaceWatch::Stop()
{
    refresh_.stop();
    overdue_.stop();
}

void TDiskSpaceWatch::AskAll()
{
    CheckOverdue();
    for (auto &[point, disk] : disks_)
        if (!disk.asking)
            Ask(point, disk);
    overdue_.start(timeoutMs_);
}

void TDiskSpaceWatch::Ask(const std::string &mountPoint, TDisk &disk)
{
    disk.asking = true;
    disk.askedAt = NowMs();
    disk.question = ++lastQuestion_;
    // Not a pool: a thread stuck in statvfs on a dead server would keep its
    // place for good. At most one thread per disk waits at any time.
    std::function<void()> question = [shared = shared_, reader = CurrentDiskSpaceReader(), mountPoint,
                                      question = disk.question] {
        std::optional<TDiskSpace> space = reader ? reader(mountPoint) : std::nullopt;
        std::lock_guard lock(shared->mutex);
        if (TDiskSpaceWatch *watch = shared->watch)
            QMetaObject::invokeMethod(
                watch, [watch, mountPoint, question, space] { watch->Answer(mountPoint, question, space); },
                Qt::QueuedConnection);
    };
    try {
        (ThreadFactory ? ThreadFactory(std::move(question)) : std::thread(std::move(question))).detach();
    } catch (const std::system_error &) {
        // No thread to be had (the thread or memory limit): the disk keeps
        // what it last showed, and the next round asks again. Asking on this
        // thread instead could hang the window on a dead server.
        disk.asking = false;
    }
}

void TDiskSpaceWatch::Answer(const std::string &mountPoint, quint64 question, std::optional<TDiskSpace> space)
{
    const auto found = disks_.find(mountPoint);
    if (found == disks_.end() || found->second.question != question)
        return;
    TDisk &disk = found->second;
    disk.asking = false;
    TDiskUsage usage;
    usage.state = space ? TDiskUsage::State::Known : TDiskUsage::State::Failed;
    if (space)
        usage.space = *space;
    Publish(mountPoint, disk, usage);
}

void TDiskSpaceWatch::CheckOverdue()
{
    const qint64 now = NowMs();
    for (auto &[point, disk] : disks_)
        if (disk.asking && now - disk.askedAt >= timeoutMs_ - timeoutMs_ / 20) // timers may fire a little early
            Publish(point, disk, TDiskUsage{TDiskUsage::State::NotResponding, {}});
}

void TDiskSpaceWatch::Publish(const std::string &mountPoint, TDisk &disk, const TDiskUsage &usage)
{
    if (disk.usage == usage)
        return;
    disk.usage = usage;
    if (onChange_)
        onChange_(mountPoint, usage);
}
