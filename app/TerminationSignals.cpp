#include "TerminationSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_writeEnd = -1;
struct sigaction g_previous[3];

void OnSignal(int signal)
{
    // Only async-signal-safe work here: write() and errno.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0) {
        // A full pipe already holds a wake-up; this one may go.
        [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Cannot watch for the end of the session: no pipe");
    g_writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        ::sigaction(Signals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler != SIG_IGN)
            ::sigaction(Signals[i], &action, nullptr);
    }
}

TTerminationSignals::~TTerminationSignals()
{
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &g_previous[i], nullptr);
    g_writeEnd = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TTerminationSignals::Drain()
{
    // Everything is read before anything is done: closing the window can
    // run a dialog's event loop, in which this notifier fires again.
    std::vector<unsigned char> received;
    unsigned char numbers[64];
    ssize_t got;
    while ((got = ::read(pipe_[0], numbers, sizeof numbers)) > 0)
        received.insert(received.end(), numbers, numbers + got);
    for (const unsigned char number : received)
        onSignal_(number);
}

void CloseWindowForSignal(QWidget &window)
{
    for (int guard = 0; guard < 16; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == &window)
            break;
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break; // it refused; the window's own close is all that is left
    }
    window.close();
}
