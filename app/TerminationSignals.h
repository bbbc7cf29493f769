#pragma once
#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;
class QWidget;

// Turns SIGTERM, SIGHUP and SIGINT (logout, shutdown, Ctrl+C in the
// terminal that started the program) into a call on the event loop, so the
// window can close as its close box closes it. The signal handler only
// writes the signal's number into a pipe; the rest happens on the
// user-interface thread. A signal that was ignored when the program started
// (nohup, a shell's background job) stays ignored. One instance at a time;
// the signals' earlier handlers come back when it is destroyed.
class TTerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TTerminationSignals(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
    ~TTerminationSignals() override;

    static constexpr int Signals[] = {SIGHUP, SIGINT, SIGTERM};

private:
    void Drain();

    std::function<void(int)> onSignal_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier *notifier_ = nullptr;
};

// Closes the window as its close box does, which saves what it keeps. A
// dialog open over it (the filter editor, an error report) is closed first,
// as Cancel would, since the program ends only when its last window has
// closed.
void CloseWindowForSignal(QWidget &window);
