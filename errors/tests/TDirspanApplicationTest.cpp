/*
 * Checks that an exception thrown in a slot or an event turns into an error report while the
 * program goes on. Guarded catches inside the slot; what escapes a slot or queued call is caught
 * by TDirspanApplication, which must be the running application object. A ScopedExceptionHandler
 * takes over from the default report for as long as it lives. The fixture records reports instead
 * of showing them and clears the global trail, while the last case lets real dialogs open.
 */
#include "EDirspanError.h"
#include "ErrorReport.h"
#include "RoutineTrail.h"
#include "TDirspanApplication.h"
#include "TfrmError.h"

#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The second and third lines of a report: the trail and the message.
std::string AfterFirstLine(const std::string &report)
{
    // The first line depends on the version and the system, so it is cut off with its CRLF:
    // "v:OS\r\nfoo\r\nbar" gives "foo\r\nbar". A report without a CRLF gives an empty string,
    // which matches none of the expected texts.
    const auto end = report.find("\r\n");
    return end == std::string::npos ? std::string() : report.substr(end + 2);
}

class ExceptionRouting : public ::testing::Test {
protected:
    std::vector<std::string> reports;
    // Declared after reports and so destroyed before it.
    ScopedErrorReportPresenter recorder{
        [this](QWidget *, const std::string &report) { reports.push_back(report); }};
    void TearDown() override { Trail::Clear(); }
};

TEST_F(ExceptionRouting, ClickHandlerFailureIsReportedAndTheProgramGoesOn)
{
    struct ThrowCase {
        std::function<void()> raise;
        std::string message;
    };
    // The text of bad_alloc is the library's own, so it is asked for rather than written out. The
    // int is no std::exception and carries no text, so a fixed message stands in for it.
    const std::vector<ThrowCase> cases = {
        {[] { throw EDirspanError("Error setting path: \"/gone\""); }, "Error setting path: \"/gone\""},
        {[] { throw std::runtime_error("List index out of bounds (2)"); }, "List index out of bounds (2)"},
        {[] { throw std::bad_alloc(); }, std::bad_alloc().what()},
        {[] { throw 42; }, TDirspanApplication::UnknownExceptionMessage},
    };
    QWidget window;
    auto *button = new QPushButton("&Back", &window);
    window.show();
    // The slot is connected once and throws whatever this points to, so it must be set before each
    // click.
    const ThrowCase *current = nullptr;
    QObject::connect(button, &QPushButton::clicked, Guarded([&] {
                         Trail::Set("tbtnBackClick");
                         Trail::Set("ChooseBestSizeScale"); // entered last, though it returned
                         current->raise();
                     }));
    // Slots run in the order they were connected, so this one is reached only if the failure
    // before it did not unwind out of the signal.
    bool laterSlotRan = false;
    QObject::connect(button, &QPushButton::clicked, [&] { laterSlotRan = true; });

    for (const ThrowCase &c : cases) {
        current = &c;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // An ASSERT, because the loop below indexes reports by case.
    ASSERT_EQ(reports.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(AfterFirstLine(reports[i]), "ChooseBestSizeScale\r\n" + cases[i].message);
    EXPECT_TRUE(laterSlotRan) << "a guarded failure leaves the window's other slots alone";

    // The window is still up and usable, and the event loop still runs and
    // ends normally.
    EXPECT_TRUE(window.isVisible());
    // current still points to the last case, so this click throws 42 once more and makes the extra
    // report counted below. exit(0) is reached only because the failure stays inside the click.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(reports.size(), cases.size() + 1);
}

TEST_F(ExceptionRouting, UnguardedHandlerFailureIsCaughtByTheApplication)
{
    // Qt's widget libraries are built without exception support: an exception
    // that unwinds through them skips their clean-up, and the event being
    // delivered leaks a few hundred bytes. The program wires its handlers
    // with Guarded; the application's catch is the net for the rest, and
    // that leak is accepted here, where exceptions pass through on purpose.
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler acceptQtUnwindLeaks;
#endif
    QWidget window;
    auto *button = new QPushButton("&Refresh", &window);
    window.show();
    QObject::connect(button, &QPushButton::clicked, [] {
        Trail::Set("tbtnRefreshClick");
        throw EDirspanError("unguarded");
    });
    // Clicked twice, to show that the button and the application still work after the first
    // exception has passed through them.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(AfterFirstLine(reports[0]), "tbtnRefreshClick\r\nunguarded");
    EXPECT_EQ(AfterFirstLine(reports[1]), "tbtnRefreshClick\r\nunguarded");
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ExceptionRouting, InstalledHandlerTakesOverAndItsOwnFailureIsContained)
{
    QObject *sender = nullptr;
    std::string message;
    QObject target;
    // The call is queued so that the exception comes out of event delivery, where the application
    // can catch it, and processEvents delivers it at once. A direct call would throw straight into
    // the test.
    auto failLater = [&target] {
        QMetaObject::invokeMethod(&target, [] { throw EDirspanError("from a queued call"); }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    };
    {
        // Records first and throws afterwards. That second exception must neither leave
        // processEvents nor turn into a report, which is why reports is expected to be empty.
        ScopedExceptionHandler handler([&](QObject *Sender, const std::exception &E) {
            sender = Sender;
            message = E.what();
            throw std::runtime_error("the handler fails too");
        });
        failLater();
    }
    EXPECT_EQ(message, "from a queued call");
    EXPECT_EQ(sender, &target) << "the object whose event failed";
    EXPECT_TRUE(reports.empty());

    // With the handler's guard gone, the default report is back.
    failLater();
    // The first line's CRLF is already cut off, so the one that leads the expected text ends the
    // empty trail line.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(AfterFirstLine(reports[0]), "\r\nfrom a queued call") << "nothing wrote the trail";
}

TEST_F(ExceptionRouting, GuardedSlotReportsWithoutUnwindingThroughQt)
{
    QPushButton button("Go");
    // Starts as true, because a button that cannot be checked sends false: the change proves that
    // Guarded passes the signal's argument on.
    bool checkedArgument = true;
    QObject::connect(&button, &QPushButton::clicked, Guarded([&](bool checked) {
                         checkedArgument = checked;
                         Trail::Set("tbtnRefreshClick");
                         throw EDirspanError("guarded");
                     }));
    // A slot that takes no arguments can be guarded too, though the signal carries one.
    QObject::connect(&button, &QPushButton::clicked, Guarded([] {
                         Trail::Set("tbtnExploreClick");
                         throw std::runtime_error("no arguments");
                     }));
    button.click(); // a direct call, no event: only the guard can catch
    EXPECT_FALSE(checkedArgument);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(AfterFirstLine(reports[0]), "tbtnRefreshClick\r\nguarded");
    EXPECT_EQ(AfterFirstLine(reports[1]), "tbtnExploreClick\r\nno arguments");
}

TEST(ExceptionRoutingToDialogs, SecondFailureOpensASecondDialogOverTheFirst)
{
    // No recorder is in place here, so failures open the program's real dialogs.
    QWidget window;
    window.show();
    // A QPointer turns null when its object is deleted, which is how the end of the test sees that
    // the dialogs are gone.
    QPointer<TfrmError> first, second;
    int visibleDialogs = 0;
    auto messageOf = [](TfrmError *dialog) {
        // Skips the first two lines, version and trail: "v:OS\n\nfirst failure" gives "first
        // failure". The text box breaks lines with "\n" alone.
        return dialog ? dialog->memErrorMsg->toPlainText().section('\n', 2) : QString();
    };
    QString firstMessage, secondMessage;

    // The first failure opens a dialog; while it is up a timer fails and
    // opens a second one; the inspection runs inside the second dialog.
    QTimer::singleShot(0, [&] {
        first = qobject_cast<TfrmError *>(QApplication::activeModalWidget());
        // Must be queued before the throw below, which ends this function. The exception opens the
        // second dialog, and its event loop then runs this inspection.
        QTimer::singleShot(0, [&] {
            second = qobject_cast<TfrmError *>(QApplication::activeModalWidget());
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<TfrmError *>(w); dialog && dialog->isVisible())
                    ++visibleDialogs;
            firstMessage = messageOf(first);
            secondMessage = messageOf(second);
            if (second)
                second->close();
            // Put off to a later event, so that the second dialog's loop, nested in the first
            // one's, can end before the first is closed.
            QTimer::singleShot(0, [&] {
                if (first)
                    first->close();
            });
        });
        throw std::runtime_error("second failure");
    });
    QPushButton button("Go", &window);
    QObject::connect(&button, &QPushButton::clicked, Guarded([] { throw std::runtime_error("first failure"); }));
    QTest::mouseClick(&button, Qt::LeftButton);
    // The dialogs are deleted by posted events, and no event loop runs at this point, so those
    // events are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(visibleDialogs, 2);
    EXPECT_EQ(firstMessage, "first failure");
    EXPECT_EQ(secondMessage, "second failure") << "the newer dialog is the modal one on top";
    EXPECT_TRUE(first.isNull() && second.isNull()) << "both dialogs freed themselves";
    EXPECT_TRUE(window.isVisible());
}

} // namespace
