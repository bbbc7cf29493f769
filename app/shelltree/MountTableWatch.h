#pragma once
#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when a file system is mounted or unmounted: the kernel marks an open
// /proc/self/mountinfo with a priority event at each change, so nothing is
// polled on a timer.
class TMountTableWatch : public QObject {
    Q_OBJECT
public:
    explicit TMountTableWatch(QObject *parent = nullptr, const QString &table = QStringLiteral("/proc/self/mountinfo"));
    ~TMountTableWatch() override;

    // Whether the table could be opened and is watched.
    bool IsWatching() const { return notifier_ != nullptr; }

signals:
    void changed();

private:
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};
