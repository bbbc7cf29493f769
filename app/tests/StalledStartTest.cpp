// A folder whose file system never answers (a hung FUSE mount), met by the
// window's own looks rather than by a run: at start-up, on the way to it and
// at close. Each step comes back, the window shows, and the user is told
// the folder is not responding. A step that waits on the file system is
// failed by a watchdog, which then ends the file system to let it go.
#include "MainWindowFixture.h"

#include "HungMount.h"
#include "LocationField.h"
#include "ShellTreeModel.h"
#include "WindowSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// The window's stall limit in these tests, in the settings file's seconds.
constexpr int kLimitSeconds = 1;
// A step that has not come back after this long waits on the file system.
constexpr std::chrono::seconds kWatchdog{kLimitSeconds * 10};

const char *const kMark = "not responding: not counted";

// One window on the tree with the folder that does not answer; made for
// each case of the table.
class StalledStartTest : public MainWindowTest {
public:
    using MainWindowTest::reports;
    using MainWindowTest::root;

    StalledStartTest()
    {
        tree.Folder("data/hung");
        hung = tree.Path("data/hung");
        settingsFile = tree.Path("settings/dirspan.conf");
    }

    ~StalledStartTest() override
    {
        window.reset();
        mount.reset();
        // The file system's end lets the abandoned looks go.
        for (int i = 0; i < 1000 && TWalkPool::StuckWorkers() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // False, with the test skipped, where no FUSE file system can hang.
    bool Mount()
    {
        mount = std::make_unique<HungMount>(hung);
        return mount->Error().empty();
    }

    // The settings a session left: the short stall limit, and a last folder.
    void Remember(const std::string &lastFolder)
    {
        std::filesystem::create_directories(tree.Path("settings"));
        WriteFile(settingsFile, "[General]\nFormat=1\n[Analysis]\nStallTimeout=" + std::to_string(kLimitSeconds) +
                                    "\nLastFolder=" + lastFolder + "\n");
    }

    // Runs step; a step still under way after the watchdog's time fails,
    // and the file system is ended so that it comes back.
    void Watched(const std::string &what, const std::function<void()> &step)
    {
        std::mutex mutex;
        std::condition_variable done;
        bool returned = false;
        bool fired = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (!done.wait_for(lock, kWatchdog, [&] { return returned; })) {
                fired = true;
                mount->Release(); // the waiting thread is let go
            }
        });
        step();
        {
            std::lock_guard lock(mutex);
            returned = true;
        }
        done.notify_all();
        watchdog.join();
        EXPECT_FALSE(fired) << what << " waited on the folder that does not answer";
    }

    void OpenWith(std::vector<std::string> arguments)
    {
        TfrmDirspan::TOptions options;
        options.Arguments = std::move(arguments);
        options.FilterFolder = tree.Path("config");
        options.SettingsFile = settingsFile;
        options.HistoryFile = tree.Path("state/dirspan/history.sqlite");
        options.HistorySettingsFile = tree.Path("state/dirspan/settings.conf");
        options.HistoryClock = [now = historyNow] { return now->load(); };
        window = std::make_unique<TfrmDirspan>(options);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        RunDeferredDeletes();
    }

    // The bar graph's title: the folder, and what became of it.
    std::vector<std::string> Shown() const { return Lines(window->BarGraph1->Title()); }

    // The hung folder's node in the tree, once its parent's listing came:
    // the parent answers; only the folder itself does not.
    QModelIndex HungNode()
    {
        TShellTreeModel *model = window->ShellTreeView1->ShellModel();
        window->ShellTreeView1->SetPath(root);
        window->ShellTreeView1->ExpandSelected();
        const QModelIndex parent = model->IndexOfFolder(root);
        QModelIndex found;
        WaitFor([&] {
            for (int row = 0; row < model->rowCount(parent); ++row)
                if (model->PathOf(model->index(row, 0, parent)) == hung)
                    found = model->index(row, 0, parent);
            return found.isValid();
        });
        return found;
    }

    void TestBody() override {}

    std::string hung;
    std::string settingsFile;
    std::unique_ptr<HungMount> mount;
    std::unique_ptr<TfrmDirspan> window;
};

// Each way the window meets the folder: what comes before (the window, the
// settings), the step watched, and what the user then sees.
struct TCase {
    const char *name;
    std::function<void(StalledStartTest &)> before;
    std::function<void(StalledStartTest &)> step;
    std::function<void(StalledStartTest &)> expect;
};

// The folder shown, marked, uncounted, and the window free to go elsewhere.
void ExpectMarked(StalledStartTest &t)
{
    ASSERT_TRUE(t.window);
    EXPECT_TRUE(t.window->isVisible());
    EXPECT_EQ(t.Shown(), (std::vector<std::string>{t.hung, kMark}));
    EXPECT_EQ(t.window->BarGraph1->Bars().Count(), 0);
    EXPECT_EQ(t.window->WorkingPath, t.hung);
    EXPECT_FALSE(t.window->tmrParamExecute->isActive()) << "a count is still to start on it";
    EXPECT_TRUE(t.window->ToolBar1->isEnabled());
}

// An opened window on the folder that answers, with the short limit.
void OpenOnRoot(StalledStartTest &t)
{
    t.Remember("");
    t.OpenWith({});
}

const TCase kCases[] = {
    {"started with it on the command line", [](StalledStartTest &t) { t.Remember(""); },
     [](StalledStartTest &t) { t.OpenWith({t.hung}); }, ExpectMarked},
    {"started with it as the remembered last folder", [](StalledStartTest &t) { t.Remember(t.hung); },
     [](StalledStartTest &t) { t.OpenWith({}); }, ExpectMarked},
    {"a run asked for it (Back, Up, a bar)", OpenOnRoot,
     [](StalledStartTest &t) {
         t.window->WorkingPath = t.hung;
         t.window->actFindSizes->trigger();
     },
     ExpectMarked},
    {"double-clicked in the tree",
     [](StalledStartTest &t) {
         OpenOnRoot(t);
         const QModelIndex node = t.HungNode();
         ASSERT_TRUE(node.isValid());
         t.window->ShellTreeView1->setCurrentIndex(node);
     },
     [](StalledStartTest &t) { emit t.window->ShellTreeView1->enterPressed(); },
     [](StalledStartTest &t) {
         ExpectMarked(t);
         EXPECT_EQ(t.window->History, std::vector<std::string>{}) << "nothing was shown before it";
     }},
    {"typed in the location field",
     [](StalledStartTest &t) {
         OpenOnRoot(t);
         t.window->panLocation->Open(t.root);
         t.window->panLocation->Edit()->setText(QString::fromStdString(t.hung));
     },
     [](StalledStartTest &t) { QTest::keyClick(t.window->panLocation->Edit(), Qt::Key_Return); },
     [](StalledStartTest &t) {
         EXPECT_TRUE(t.window->panLocation->isVisible());
         EXPECT_TRUE(t.window->panLocation->Message()->isVisible());
         EXPECT_EQ(t.window->panLocation->Message()->text().toStdString(), "This folder is not responding.");
     }},
    {"typed into in the location field, for completions",
     [](StalledStartTest &t) {
         OpenOnRoot(t);
         t.window->panLocation->Open(t.hung);
         t.window->panLocation->Edit()->end(false);
     },
     [](StalledStartTest &t) { QTest::keyClicks(t.window->panLocation->Edit(), "/"); },
     [](StalledStartTest &t) {
         EXPECT_TRUE(t.window->panLocation->Completions().isEmpty());
         EXPECT_EQ(t.window->panLocation->Message()->text().toStdString(), "This folder is not responding.");
     }},
    {"Delete pressed on it in the tree",
     [](StalledStartTest &t) {
         OpenOnRoot(t);
         const QModelIndex node = t.HungNode();
         ASSERT_TRUE(node.isValid());
         t.window->ShellTreeView1->setCurrentIndex(node);
         QApplication::setActiveWindow(t.window.get());
         t.window->ShellTreeView1->setFocus();
         QCoreApplication::processEvents();
     },
     [](StalledStartTest &t) { QTest::keyClick(t.window->ShellTreeView1, Qt::Key_Delete); },
     [](StalledStartTest &t) {
         auto *message = t.window->findChild<QMessageBox *>("CannotActMessage");
         ASSERT_NE(message, nullptr);
         EXPECT_EQ(message->text().toStdString(), "This folder is not responding: nothing was done.");
         EXPECT_EQ(message->informativeText().toStdString(), t.hung);
         message->close();
     }},
    {"closed with it expanded in the tree",
     [](StalledStartTest &t) {
         OpenOnRoot(t);
         const QModelIndex node = t.HungNode();
         ASSERT_TRUE(node.isValid());
         t.window->ShellTreeView1->expand(node); // its listing never comes
         QCoreApplication::processEvents();
     },
     [](StalledStartTest &t) {
         t.window->close();
         t.window.reset();
     },
     [](StalledStartTest &t) { EXPECT_EQ(t.window, nullptr); }},
    {"closed with it as the working folder",
     [](StalledStartTest &t) {
         OpenOnRoot(t);
         t.window->WorkingPath = t.hung;
     },
     [](StalledStartTest &t) { t.window->close(); },
     [](StalledStartTest &t) {
         EXPECT_FALSE(t.window->isVisible());
         // Kept: the mount may answer again next time, which then shows it
         // marked if it does not.
         EXPECT_EQ(TWindowSettings(t.settingsFile).Load().LastFolder, t.hung);
     }},
};

TEST(StalledStart, EachLookAtAFolderThatDoesNotAnswerComesBackAndSaysSo)
{
    for (const TCase &c : kCases) {
        SCOPED_TRACE(c.name);
        StalledStartTest t;
        if (!t.Mount())
            GTEST_SKIP() << "no FUSE file system to hang: " << t.mount->Error();
        if (c.before)
            c.before(t);
        t.Watched(c.name, [&] { c.step(t); });
        c.expect(t);
        EXPECT_TRUE(t.reports.empty());
    }
}

} // namespace
