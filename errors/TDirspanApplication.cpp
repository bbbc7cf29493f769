/*
 * Catches what escapes event delivery and passes it to one handler held for the whole program.
 * Both notify and Guarded slots end in HandleException, which rethrows the stored exception to
 * learn its type and then calls the installed handler, or the report dialog when none is set.
 */
#include "TDirspanApplication.h"

#include "EDirspanError.h"
#include "ErrorReport.h"

#include <QWidget>
#include <QtGlobal>
#include <utility>

namespace {

TDirspanApplication::ExceptionHandler &CurrentHandler()
{
    static TDirspanApplication::ExceptionHandler handler;
    return handler;
}

void Dispatch(QObject *sender, const std::exception &error)
{
    // Copied first, so a handler that replaces itself during the call stays alive until it
    // returns.
    const TDirspanApplication::ExceptionHandler handler = CurrentHandler();
    if (handler)
        handler(sender, error);
    else
        TDirspanApplication::ShowExceptionInDialog(sender, error);
}

} // namespace

TDirspanApplication::TDirspanApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TDirspanApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        return false;
    }
}

TDirspanApplication::ExceptionHandler TDirspanApplication::SetExceptionHandler(ExceptionHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}

void TDirspanApplication::ShowExceptionInDialog(QObject *Sender, const std::exception &E)
{
    // Over the window where the failure happened, else the active one.
    QWidget *owner = QApplication::activeWindow();
    // The cast gives null for a null sender or one that is no widget, and the active window then
    // stays the owner.
    if (const auto *widget = qobject_cast<QWidget *>(Sender))
        owner = widget->window();
    ShowErrorReport(E.what(), owner);
}

void TDirspanApplication::HandleException(QObject *Sender, std::exception_ptr exception) noexcept
{
    if (!exception)
        return;
    try {
        // The inner catch clauses cannot catch what a handler throws from within them; the outer
        // ones do. Without those, noexcept would end the program.
        try {
            std::rethrow_exception(std::move(exception));
        } catch (const std::exception &error) {
            Dispatch(Sender, error);
        } catch (...) {
            Dispatch(Sender, EDirspanError(UnknownExceptionMessage));
        }
    } catch (const std::exception &failure) {
        qCritical("Error while reporting an error: %s", failure.what());
    } catch (...) {
        qCritical("Error while reporting an error");
    }
}
