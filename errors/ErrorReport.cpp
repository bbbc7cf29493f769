/*
 * Turns an exception's message into a report and passes it to the current presenter.
 * ShowErrorReport collects the trail and the system text, BuildErrorReport joins them, and the
 * presenter shows the result. The presenter is one value shared by the whole process, which
 * ScopedErrorReportPresenter swaps for a while.
 */
#include "ErrorReport.h"

#include "OSVersion.h"
#include "RoutineTrail.h"
#include "TfrmError.h"
#include "Version.h"

#include <QApplication>
#include <QString>
#include <QWidget>
#include <utility>

namespace {

// Returned by reference so that ScopedErrorReportPresenter can replace the stored function; the
// dialog is the starting value.
ErrorReportPresenter &CurrentPresenter()
{
    static ErrorReportPresenter presenter = PresentErrorReportInDialog;
    return presenter;
}

// Nothing may keep the mouse or the keyboard from the dialog that is about
// to open: a grab is released and open pop-up menus are closed.
void CancelMouseCapture()
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // Closing one pop-up may uncover another, hence the loop. A pop-up that refuses to close ends
    // it, as it would otherwise be asked forever.
    while (QWidget *popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
}

} // namespace

std::string BuildErrorReport(std::string_view osVersion, std::string_view trail,
                             std::string_view message)
{
    std::string report;
    report.reserve(sizeof DIRSPAN_VERSION + osVersion.size() + trail.size() + message.size() + 8);
    report += DIRSPAN_VERSION ":";
    report += osVersion;
    report += "\r\n";
    report += trail;
    report += "\r\n";
    report += message;
    return report;
}

void ShowErrorReport(std::string_view message, QWidget *owner)
{
    // GetOSVersion writes the trail, so the trail is copied first.
    const std::string trail = Trail::Copy();
    const std::string osVersion = GetOSVersion();
    const std::string report = BuildErrorReport(osVersion, trail, message);
    const ErrorReportPresenter presenter = CurrentPresenter();
    if (presenter)
        presenter(owner, report);
}

void PresentErrorReportInDialog(QWidget *owner, const std::string &report)
{
    CancelMouseCapture();
    auto *dialog = new TfrmError(owner);
    dialog->memErrorMsg->setPlainText(QString::fromUtf8(report.data(), static_cast<qsizetype>(report.size())));
    dialog->memErrorMsg->selectAll();
    dialog->exec();
}

// The exchange stores the new presenter and keeps the old one, so nested scopes must end in
// reverse order.
ScopedErrorReportPresenter::ScopedErrorReportPresenter(ErrorReportPresenter presenter)
    : FPrevious(std::exchange(CurrentPresenter(), std::move(presenter)))
{
}

ScopedErrorReportPresenter::~ScopedErrorReportPresenter()
{
    CurrentPresenter() = std::move(FPrevious);
}
