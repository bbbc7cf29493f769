/*
 * Raises real signals in the test's own process and checks that a watcher hands them on through
 * the Qt event loop, gives back the former disposition when it ends, and leaves alone a signal
 * ignored before it began. The last case ties a watcher to the main window while a modal editor is
 * open, where both have to close and the filter file has to stay as it was.
 */
#include "MainWindowFixture.h"

#include "EditFileFilters.h"
#include "TerminationSignals.h"

#include <QTimer>
#include <QToolButton>

#include <csignal>

namespace {

sighandler_t Disposition(int signal)
{
    // With null for the new action, sigaction only reports the handler in place; signal() would
    // have to replace it to tell.
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminationSignals, EachSignalReachesTheEventLoopAndNothingElse)
{
    const sighandler_t before = Disposition(SIGTERM);
    std::vector<int> received;
    {
        TTerminationSignals watcher([&](int signal) { received.push_back(signal); });
        for (const int signal : {SIGTERM, SIGHUP, SIGINT})
            ASSERT_EQ(::raise(signal), 0);
        // The handler only wrote to the pipe; the work waits for the loop.
        EXPECT_TRUE(received.empty());
        EXPECT_TRUE(WaitFor([&] { return received.size() == 3u; }));
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
    }
    EXPECT_EQ(Disposition(SIGTERM), before);
}

TEST(TerminationSignals, ASignalIgnoredAtStartStaysIgnored)
{
    const sighandler_t before = std::signal(SIGHUP, SIG_IGN);
    {
        std::vector<int> received;
        TTerminationSignals watcher([&](int signal) { received.push_back(signal); });
        EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
        ASSERT_EQ(::raise(SIGHUP), 0);
        // Raised second as a marker: once it has arrived, a SIGHUP that had been caught would
        // already stand before it in the list.
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(WaitFor([&] { return !received.empty(); }));
        EXPECT_EQ(received, (std::vector<int>{SIGTERM}));
    }
    std::signal(SIGHUP, before);
}

TEST_F(MainWindowTest, TerminationClosesTheEditorAndTheWindowAndSavesTheList)
{
    const std::string file = tree.Path("config/DirspanFilters.txt");
    WriteFile(file, "Texts=*.txt\n");
    auto w = Open();
    TTerminationSignals watcher([&](int) { CloseWindowForSignal(*w); });
    bool editorOpen = false;
    // Queued before the click, which does not return while the editor is open: the editor's own
    // event loop runs this.
    QTimer::singleShot(0, [&] {
        editorOpen = qobject_cast<TfrmEditFileFilters *>(QApplication::activeModalWidget()) != nullptr;
        ::raise(SIGTERM);
    });
    // Returns when the editor has closed.
    QTest::mouseClick(w->tbtnFileFilter, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(editorOpen);
    EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }));
    EXPECT_EQ(ReadFile(file), "Texts=*.txt\n"); // nothing edited: left as it was
    EXPECT_TRUE(reports.empty());
}

} // namespace
