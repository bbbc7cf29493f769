// A run beside a file system that stopped answering (a FUSE file system
// that never answers): the window shows the rest, marks the silent folder,
// and comes back to the user.
#include "MainWindowFixture.h"

#include "HungMount.h"
#include "WindowSettings.h"

#include <QToolButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

class StalledRunTest : public MainWindowTest {
protected:
    ~StalledRunTest() override
    {
        // The file system's end lets the stuck workers go.
        for (int i = 0; i < 1000 && TWalkPool::StuckWorkers() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

TEST_F(StalledRunTest, ASilentSubfolderIsMarkedAndTheRestShown)
{
    tree.Folder("data/hung");
    HungMount mount(tree.Path("data/hung"));
    if (!mount.Error().empty())
        GTEST_SKIP() << "no FUSE file system to hang: " << mount.Error();
    {
        auto w = Open();
        w->Engine.StallTimeout = std::chrono::seconds(1);
        RunOn(*w, root);
        ExpectIdle(*w);
        const std::vector<std::string> title = Lines(w->BarGraph1->Title());
        EXPECT_EQ(title.back(), "1 folder not responding: not counted");
        EXPECT_EQ(title[2], "Total Size: 3.06 Kb"); // 3130 bytes: all but the silent folder
        TBar *hung = BarNamed(*w, "hung  (not responding: not counted)");
        ASSERT_NE(hung, nullptr);
        EXPECT_EQ(hung->StringData(), tree.Path("data/hung"));
        EXPECT_TRUE(hung->Hint().contains("gave no answer in time")) << hung->Hint().toStdString();
        ASSERT_NE(BarNamed(*w, "big"), nullptr);
        EXPECT_DOUBLE_EQ(BarNamed(*w, "big")->Value(), 3000);
        EXPECT_TRUE(reports.empty());
        // For a note on the change: what the user sees.
        if (const char *folder = std::getenv("DIRSPAN_SCREENSHOTS"))
            w->grab().save(QString::fromLocal8Bit(folder) + "/stalled-run.png");
    }
    mount.Release();
}

TEST_F(StalledRunTest, CancelShowsTheBarsItHasWithTheSilentFolderMarked)
{
    tree.Folder("data/big/deep/hung");
    HungMount mount(tree.Path("data/big/deep/hung"));
    if (!mount.Error().empty())
        GTEST_SKIP() << "no FUSE file system to hang: " << mount.Error();
    {
        auto w = Open();
        w->Engine.StallTimeout = std::chrono::minutes(10);
        auto entered = std::make_shared<std::atomic<bool>>(false);
        w->Engine.BeforeListing = [entered, hung = tree.Path("data/big/deep/hung/")](const std::string &path) {
            if (path == hung)
                *entered = true;
        };
        // The user clicks Cancel once the run waits on the silent folder.
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            if (*entered && w->sbtnCancel->isVisible()) {
                clicker.stop();
                QTest::mouseClick(w->sbtnCancel, Qt::LeftButton);
            }
        });
        clicker.start(10);
        RunOn(*w, root);
        ExpectIdle(*w);
        EXPECT_EQ(Lines(w->BarGraph1->Title()).back(), "Cancelled");
        TBar *big = BarNamed(*w, "big");
        ASSERT_NE(big, nullptr) << "no bar of the subfolder around the silent folder";
        EXPECT_DOUBLE_EQ(big->Value(), 3000);
        EXPECT_TRUE(big->BarLabel().startsWith(QStringLiteral("\u2265 "))) << big->BarLabel().toStdString();
        EXPECT_TRUE(big->Hint().contains(QString::fromStdString(tree.Path("data/big/deep/hung")) +
                                         " (not responding: not counted)"))
            << big->Hint().toStdString();
        EXPECT_TRUE(reports.empty());
        if (const char *folder = std::getenv("DIRSPAN_SCREENSHOTS"))
            w->grab().save(QString::fromLocal8Bit(folder) + "/cancelled-beside-a-stalled-folder.png");
    }
    mount.Release();
}

// The wait is kept from one session to the next; a value that is not a
// number of seconds from 0 to a day leaves the usual 10.
TEST(StallTimeoutSetting, IsKeptAndCheckedWhenRead)
{
    TempTree tree;
    const std::string file = tree.Path("dirspan.conf");
    TWindowState state;
    state.StallTimeout = 3;
    ASSERT_TRUE(TWindowSettings(file).Save(state));
    EXPECT_EQ(TWindowSettings(file).Load().StallTimeout, 3u);
    const struct {
        const char *value;
        unsigned expected;
    } cases[] = {{"0", 0}, {"86400", 86400}, {"86401", 10}, {"-5", 10}, {"ten", 10}, {"", 10}};
    int n = 0;
    for (const auto &c : cases) {
        // A file of its own each: the settings of one file are cached.
        const std::string written = tree.Path("case" + std::to_string(++n) + ".conf");
        std::ofstream(written) << "[General]\nFormat=1\n[Analysis]\nStallTimeout=" << c.value << "\n";
        EXPECT_EQ(TWindowSettings(written).Load().StallTimeout, c.expected) << '"' << c.value << '"';
    }
}

} // namespace
