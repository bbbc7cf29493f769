#pragma once
#include "DiskSpace.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Asks each disk for its space every few seconds, each question on a thread
// of its own, so that a network server that does not answer holds up that
// thread alone. A disk that has not answered within the time-out is "not
// responding", and is asked nothing more until its answer comes in. Answers
// are handed to the callback on the thread that owns the watch.
class TDiskSpaceWatch : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const std::string &mountPoint, const TDiskUsage &usage)>;

    TDiskSpaceWatch(Callback onChange, QObject *parent = nullptr);
    ~TDiskSpaceWatch() override;

    // The disks to ask; each one's next answer is handed on, even if it is
    // the same as before.
    void SetMountPoints(const std::vector<std::string> &mountPoints);
    void SetIntervals(int refreshMs, int timeoutMs);

    // Asks at once and then every refresh interval, until Stop.
    void Start();
    void Stop();
    bool IsRunning() const { return refresh_.isActive(); }

    // Asks every disk that has no question under way, now.
    void AskAll();

    // Makes the question threads (std::thread when empty); tests put one
    // that fails, as at the process's thread or memory limit.
    std::function<std::thread(std::function<void()>)> ThreadFactory;

private:
    struct TDisk {
        TDiskUsage usage;
        bool asking = false;
        qint64 askedAt = 0; // ms on the steady clock
        quint64 question = 0;
    };
    struct TShared;

    void Ask(const std::string &mountPoint, TDisk &disk);
    void Answer(const std::string &mountPoint, quint64 question, std::optional<TDiskSpace> space);
    void CheckOverdue();
    void Publish(const std::string &mountPoint, TDisk &disk, const TDiskUsage &usage);

    Callback onChange_;
    std::map<std::string, TDisk> disks_;
    quint64 lastQuestion_ = 0;
    int timeoutMs_ = 2000;
    QTimer refresh_;
    QTimer overdue_;
    // Shared with the question threads, which may outlive the watch.
    std::shared_ptr<TShared> shared_;
};
