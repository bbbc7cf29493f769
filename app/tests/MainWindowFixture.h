#pragma once
#include "MainWindow.h"

#include "Bar.h"
#include "BarClicks.h"
#include "BarGraph.h"
#include "ErrorReport.h"
#include "FilesPage.h"
#include "RunsAsRoot.h"
#include "ShellTreeView.h"
#include "TempTree.h"
#include "UrlOpener.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QFrame>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>


inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Lets the event loop run until done() or five seconds have passed.
template <class F> bool WaitFor(F done)
{
    for (int i = 0; i < 250 && !done(); ++i)
        QTest::qWait(20);
    return done();
}

// The filter menu's items as a user sees them: the menu makes them when it
// is about to show.
inline QList<QAction *> FilterMenuItems(const TfrmDirspan &w)
{
    emit w.pmnuFilters->aboutToShow();
    return w.pmnuFilters->actions();
}

// One of them, by object name; null when the menu has none.
inline QAction *FilterMenuItem(const TfrmDirspan &w, const char *name)
{
    for (QAction *action : FilterMenuItems(w))
        if (action->objectName() == name)
            return action;
    return nullptr;
}

inline std::vector<std::string> Lines(const QStringList &list)
{
    std::vector<std::string> lines;
    for (const QString &s : list)
        lines.push_back(s.toStdString());
    return lines;
}

// Objects that closed with deleteLater() (menus and dialogs with
// WA_DeleteOnClose) go now, as the event loop would delete them: a pointer
// left to one shows up as a fault in the test that uses it.
inline void RunDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window on a fixture tree, with the filter file in a folder of its own,
// and every report and opened address recorded instead of shown. The
// program counts as not run by root, whoever runs the tests; a test of the
// questions root gets says otherwise with a ScopedRunsAsRoot of its own.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
        : presenter_([this](QWidget *, const std::string &report) { reports.push_back(report); }),
          opener_([this](const QUrl &url) { opened.push_back(url); })
    {
        tree.File("data/big/deep/a.bin", 3000);
        tree.File("data/small/b.txt", 100);
        tree.Folder("data/empty");
        tree.File("data/loose1.txt", 10);
        tree.File("data/loose2.bin", 20);
        tree.Folder("config");
        root = tree.Path("data");
    }

    ~MainWindowTest() override { RunDeferredDeletes(); }

    std::unique_ptr<TfrmDirspan> Open(std::vector<std::string> arguments = {})
    {
        TfrmDirspan::TOptions options;
        options.Arguments = std::move(arguments);
        options.FilterFolder = tree.Path("config");
        // A history of the test's own, on a clock that moves only when the
        // test moves it: runs of one moment have no earlier count.
        options.HistoryFile = tree.Path("state/dirspan/history.sqlite");
        options.HistorySettingsFile = tree.Path("state/dirspan/settings.conf");
        options.HistoryClock = [now = historyNow] { return now->load(); };
        options.HistoryThreadFactory = historyThreads;
        auto window = std::make_unique<TfrmDirspan>(options);
        // Make Filter takes the name it offers, as an OK would.
        window->FilesPage->AskFilterName = [](const QString &offered) { return std::optional<QString>(offered); };
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        RunDeferredDeletes();
        return window;
    }

    // Runs the analysis of path as a double-click would, without the tree.
    static void RunOn(TfrmDirspan &w, const std::string &path)
    {
        w.WorkingPath = path;
        w.actFindSizes->trigger();
        RunDeferredDeletes();
        w.BarGraph1->LayoutBars();
    }

    static std::vector<std::string> BarLabels(const TfrmDirspan &w)
    {
        std::vector<std::string> labels;
        for (const TBar *bar : w.BarGraph1->Bars())
            labels.push_back(bar->BarLabel().toStdString());
        return labels;
    }

    static TBar *BarNamed(const TfrmDirspan &w, const std::string &suffix)
    {
        for (TBar *bar : w.BarGraph1->Bars())
            if (bar->BarLabel().toStdString().ends_with(suffix))
                return bar;
        return nullptr;
    }

    static void ExpectIdle(const TfrmDirspan &w)
    {
        EXPECT_TRUE(w.ShellTreeView1->isEnabled());
        EXPECT_TRUE(w.ScrollBox1->isEnabled());
        EXPECT_TRUE(w.ToolBar1->isEnabled());
        EXPECT_FALSE(w.panStatus->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    TempTree tree;
    std::string root;
    // The count history's clock: 3 Dec 2026, 12:00 UTC until moved.
    // Starts the thread the history makes a run's counts ready on; empty:
    // std::thread.
    TThreadFactory historyThreads;
    std::shared_ptr<std::atomic<std::int64_t>> historyNow = std::make_shared<std::atomic<std::int64_t>>(1796299200);
    std::vector<std::string> reports;
    std::vector<QUrl> opened;

private:
    ScopedErrorReportPresenter presenter_;
    ScopedUrlOpener opener_;
    ScopedRunsAsRoot notRoot_{false};
};

