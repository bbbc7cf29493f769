#pragma once
#include <QApplication>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// The application: it catches every exception that escapes an event handler
// and hands it to one exception handler, so a failure ends in the error
// report and never ends the program. The main window installs its own
// handler; until then the report is shown over the failing widget's window.
class TDirspanApplication : public QApplication {
    Q_OBJECT

public:
    // Sender is the object whose event failed, or null; E.what() is the
    // message to report. Exceptions that are no std::exception arrive as an
    // EDirspanError with the message UnknownExceptionMessage.
    using ExceptionHandler = std::function<void(QObject *Sender, const std::exception &E)>;

    static constexpr const char *UnknownExceptionMessage = "Unknown exception";

    TDirspanApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Installs a handler and returns the one it replaces; an empty handler
    // stands for ShowExceptionInDialog.
    static ExceptionHandler SetExceptionHandler(ExceptionHandler handler);

    // The handler used until another is installed: the error report over the
    // window of the failing widget, else over the active window.
    static void ShowExceptionInDialog(QObject *Sender, const std::exception &E);

    // Hands the exception to the handler. Call it inside a catch block, or
    // use Guarded. Never throws: a failing handler is only logged.
    static void HandleException(QObject *Sender, std::exception_ptr exception) noexcept;
};

// Installs an exception handler for its own lifetime and puts the previous
// one back; a window that installs a handler bound to itself holds one.
class ScopedExceptionHandler {
public:
    explicit ScopedExceptionHandler(TDirspanApplication::ExceptionHandler handler)
        : FPrevious(TDirspanApplication::SetExceptionHandler(std::move(handler)))
    {
    }
    ~ScopedExceptionHandler() { TDirspanApplication::SetExceptionHandler(std::move(FPrevious)); }
    ScopedExceptionHandler(const ScopedExceptionHandler &) = delete;
    ScopedExceptionHandler &operator=(const ScopedExceptionHandler &) = delete;

private:
    TDirspanApplication::ExceptionHandler FPrevious;
};

// Wraps a slot or callback so that an exception it throws goes to the
// exception handler right there instead of unwinding through Qt's widget
// code, which is built without exception support: unwound, it skips its
// clean-up and leaks the event it was delivering. The application's catch
// still saves the program then, but every handler of the program should be
// wired this way:
//   connect(button, &QPushButton::clicked, this, Guarded([this] { Click(); }));
// The slot is called with all of the signal's arguments, or with none.
template <class F>
auto Guarded(F slot)
{
    return [slot = std::move(slot)](auto &&...args) mutable {
        try {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                slot(std::forward<decltype(args)>(args)...);
            else
                slot();
        } catch (...) {
            TDirspanApplication::HandleException(nullptr, std::current_exception());
        }
    };
}
