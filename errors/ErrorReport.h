#pragma once
#include <functional>
#include <string>
#include <string_view>

class QWidget;

// The unexpected-error report: "<version>:<operating-system text>", CR LF,
// the routine trail, CR LF, the exception's message unchanged. Nothing
// follows the message, which may be empty or hold line breaks of its own.
std::string BuildErrorReport(std::string_view osVersion, std::string_view trail,
                             std::string_view message);

// Everything that happens when an exception reaches the application: copies
// the routine trail before GetOSVersion overwrites it, builds the report and
// hands it to the report presenter, by default a new modal TfrmError over
// owner. Returns when the dialog has closed.
void ShowErrorReport(std::string_view message, QWidget *owner);

// Shows a finished report; tests install one that records instead of
// opening a modal dialog.
using ErrorReportPresenter = std::function<void(QWidget *owner, const std::string &report)>;

// The real presenter: a new TfrmError owned by owner, the report selected in
// it, shown modally. The dialog frees itself when it closes.
void PresentErrorReportInDialog(QWidget *owner, const std::string &report);

// Installs a presenter for its own lifetime and puts the previous one back.
class ScopedErrorReportPresenter {
public:
    explicit ScopedErrorReportPresenter(ErrorReportPresenter presenter);
    ~ScopedErrorReportPresenter();
    ScopedErrorReportPresenter(const ScopedErrorReportPresenter &) = delete;
    ScopedErrorReportPresenter &operator=(const ScopedErrorReportPresenter &) = delete;

private:
    ErrorReportPresenter FPrevious;
};
