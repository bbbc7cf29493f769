/*
 * Checks what the main window carries from one start to the next through a settings file: its size
 * and place, the splitter, the filter, the measure and the folders. A test either lets a first
 * window write that file by closing, or saves a TWindowState itself, and then looks at what a
 * newly opened window shows. The close or the save has to come before the next window opens, which
 * is why tests that restart keep the first window in a block of its own.
 */
#include "MainWindowFixture.h"

#include "ScopedHome.h"
#include "ShellTreeModel.h"
#include "WindowSettings.h"

#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class RememberedWindowTest : public MainWindowTest {
protected:
    // Only the path of the settings file is set here, so a test begins as a first start unless it
    // writes that file itself.
    RememberedWindowTest()
    {
        WriteFile(tree.Path("config/DirspanFilters.txt"), "Text=*.txt\r\nBinaries=*.bin\r\n");
        settingsFile = tree.Path("settings/dirspan/dirspan.conf");
    }

    // The window comes back exposed, but a count of its starting folder may still be waiting on
    // tmrParamExecute; tests that need its bars call WaitForBars.
    std::unique_ptr<TfrmDirspan> OpenRemembering(std::vector<std::string> arguments = {})
    {
        TfrmDirspan::TOptions options;
        options.Arguments = std::move(arguments);
        options.FilterFolder = tree.Path("config");
        options.SettingsFile = settingsFile;
        auto window = std::make_unique<TfrmDirspan>(options);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Compares labels without their & mnemonic marks. text() returns a copy, so the action keeps
    // its own. Gives nullptr when no item matches.
    static QAction *MenuItem(QMenu *menu, const QString &text)
    {
        emit menu->aboutToShow(); // the filter items are made when the menu shows
        for (QAction *action : menu->actions())
            if (action->text().remove('&') == text)
                return action;
        return nullptr;
    }

    static std::vector<std::string> RecentInTree(const TfrmDirspan &w)
    {
        TShellTreeModel *model = w.ShellTreeView1->ShellModel();
        const QModelIndex group = model->RecentGroupIndex();
        std::vector<std::string> paths;
        for (int row = 0; row < model->rowCount(group); ++row)
            paths.push_back(model->PathOf(model->index(row, 0, group)));
        return paths;
    }

    // Both halves are needed: before a run started by the timer begins there are no bars yet, and
    // bars alone do not say that the window takes commands again.
    static bool WaitForBars(const TfrmDirspan &w)
    {
        return WaitFor([&] { return w.BarGraph1->Bars().Count() > 0 && w.ToolBar1->isEnabled(); });
    }

    std::string settingsFile;
};

TEST_F(RememberedWindowTest, ARestartComesBackToTheSameSizeFilterAndFolder)
{
    {
        auto w = OpenRemembering();
        w->resize(820, 560);
        // The two sizes and the handle add up to the full 820, so the splitter has nothing to
        // redistribute and the tree gets exactly 260.
        w->Splitter1->setSizes({260, 820 - 260 - w->Splitter1->handleWidth()});
        // The order matters: root is run last, so it is the last folder and stands before data/big
        // in the recent list.
        RunOn(*w, tree.Path("data/big"));
        RunOn(*w, root);
        ASSERT_NE(MenuItem(w->pmnuFilters, "Text"), nullptr);
        MenuItem(w->pmnuFilters, "Text")->trigger();
        w->findChild<QAction *>("actSizeOnDisk")->trigger();
        // The next option is refused while a count runs, so this run has to finish first.
        ASSERT_TRUE(WaitForBars(*w));
        w->findChild<QAction *>("actOneFileSystem")->trigger();
        ASSERT_TRUE(WaitForBars(*w));
        EXPECT_TRUE(w->close());
    }
    ASSERT_TRUE(fs::exists(settingsFile));

    auto w = OpenRemembering();
    EXPECT_EQ(w->size(), QSize(820, 560));
    EXPECT_EQ(w->Splitter1->sizes().value(0), 260);
    EXPECT_EQ(w->tbtnFileFilter->text(), "Text");
    EXPECT_EQ(w->GetActiveFilterString(), "*.txt");
    EXPECT_EQ(w->Measure, TMeasure::DiskUsage);
    EXPECT_TRUE(w->findChild<QAction *>("actSizeOnDisk")->isChecked());
    EXPECT_TRUE(w->Engine.OneFileSystem);
    EXPECT_TRUE(w->findChild<QAction *>("actOneFileSystem")->isChecked());
    // The folder of last time is counted again, once the window shows.
    EXPECT_EQ(w->WorkingPath, root);
    EXPECT_TRUE(w->tmrParamExecute->isActive());
    ASSERT_TRUE(WaitForBars(*w));
    EXPECT_EQ(Lines(w->BarGraph1->Title()).front(), root);
    // The recent folders survive a restart, the Back history does not.
    EXPECT_FALSE(w->tbtnBack->isEnabled());
    // Counting root again at the start leaves it listed once, at the front.
    EXPECT_EQ(RecentInTree(*w), (std::vector<std::string>{root, tree.Path("data/big")}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(RememberedWindowTest, AFolderArgumentWinsOverTheLastFolder)
{
    TWindowState state;
    state.LastFolder = root;
    ASSERT_TRUE(TWindowSettings(settingsFile).Save(state));
    auto w = OpenRemembering({tree.Path("data/small")});
    EXPECT_EQ(w->WorkingPath, tree.Path("data/small"));
}

TEST_F(RememberedWindowTest, ALastFolderThatVanishedIsNotOpened)
{
    tree.Folder("gone");
    TWindowState state;
    state.LastFolder = tree.Path("gone");
    state.RecentFolders = {tree.Path("gone"), root};
    ASSERT_TRUE(TWindowSettings(settingsFile).Save(state));
    // Removed after the save and before the window opens, so the file names a folder that is no
    // longer there.
    fs::remove(tree.Path("gone"));

    auto w = OpenRemembering();
    EXPECT_TRUE(w->WorkingPath.empty());
    EXPECT_FALSE(w->tmrParamExecute->isActive());
    // Leaves time for a run started by mistake to show itself; the title must still be the prompt.
    QTest::qWait(200);
    EXPECT_EQ(Lines(w->BarGraph1->Title()), std::vector<std::string>{"Double click a location on the left"});
    EXPECT_TRUE(reports.empty());
}

TEST_F(RememberedWindowTest, ADamagedSettingsFileOpensTheUsualWindowAndIsReplacedAtClose)
{
    fs::create_directories(fs::path(settingsFile).parent_path());
    // The length is given because the text holds six characters; the seventh byte is the
    // terminating zero, which thus lands in the file too.
    WriteFile(settingsFile, std::string("\x01\x02\xff[[[", 7));
    {
        auto w = OpenRemembering();
        EXPECT_EQ(w->tbtnFileFilter->text(), "All Files");
        EXPECT_TRUE(w->WorkingPath.empty());
        EXPECT_TRUE(reports.empty());
        // Gives the window a last folder to save, so the file read back below can be told from an
        // empty one.
        RunOn(*w, root);
        EXPECT_TRUE(w->close());
    }
    EXPECT_TRUE(fs::exists(settingsFile + ".damaged"));
    TWindowSettings settings(settingsFile);
    EXPECT_EQ(settings.Load().LastFolder, root);
    EXPECT_EQ(settings.Problem(), "");
}

TEST_F(RememberedWindowTest, RecentFoldersAreAnalysedFromTheTree)
{
    auto w = OpenRemembering();
    RunOn(*w, tree.Path("data/small"));
    RunOn(*w, root);
    ASSERT_EQ(RecentInTree(*w), (std::vector<std::string>{root, tree.Path("data/small")}));

    TShellTreeModel *model = w->ShellTreeView1->ShellModel();
    // Row 1 is data/small, as the list checked above has root in row 0.
    const QModelIndex small = model->index(1, 0, model->RecentGroupIndex());
    w->ShellTreeView1->setCurrentIndex(small);
    w->ShellTreeView1->setFocus();
    QTest::keyClick(w->ShellTreeView1, Qt::Key_Return);
    ASSERT_TRUE(WaitForBars(*w));
    EXPECT_EQ(w->WorkingPath, tree.Path("data/small"));
    // The two RunOn calls leave no entry here; only the step taken from the tree adds the folder
    // it left.
    EXPECT_EQ(w->History, std::vector<std::string>{root});
    EXPECT_EQ(RecentInTree(*w), (std::vector<std::string>{tree.Path("data/small"), root}));
    // The tree follows the run to the folder itself.
    EXPECT_EQ(w->ShellTreeView1->SelectedPath(), tree.Path("data/small"));
}

TEST_F(RememberedWindowTest, AFirstStartSelectsHomeAndCountsNothing)
{
    tree.Folder("home/me/Documents");
    // Set before the window opens, and declared before it so that the window is destroyed first.
    ScopedHome home(tree.Path("home/me"));
    auto w = OpenRemembering();
    EXPECT_EQ(w->ShellTreeView1->ShellModel()->HomeIndex().row(), 0);
    EXPECT_EQ(w->ShellTreeView1->SelectedPath(), tree.Path("home/me"));
    EXPECT_TRUE(w->WorkingPath.empty());
    EXPECT_FALSE(w->tmrParamExecute->isActive());
    QTest::qWait(200);
    EXPECT_EQ(Lines(w->BarGraph1->Title()), std::vector<std::string>{"Double click a location on the left"});
    EXPECT_TRUE(w->History.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(RememberedWindowTest, TheWindowComesBackExactlyWhereItWasStartAfterStart)
{
    const QRect placed(40, 30, 700, 500);
    QRect frame;
    {
        auto w = OpenRemembering();
        w->setGeometry(placed);
        // The frame is read only once the asked geometry has taken effect, as a window system may
        // apply it later.
        ASSERT_TRUE(WaitFor([&] { return w->geometry() == placed; }));
        frame = w->frameGeometry();
        EXPECT_TRUE(w->close());
    }
    EXPECT_FALSE(TWindowSettings(settingsFile).Load().Placement.isEmpty());
    // Each start saves what it restored: a place that crept would creep
    // further every time.
    for (int start = 0; start < 3; ++start) {
        auto w = OpenRemembering();
        // With a title bar of 20 pixels, mixing up the inner area and the frame could move the top
        // from 30 to 50, 70 and 90 over the three starts.
        EXPECT_EQ(w->geometry(), placed) << "start " << start;
        EXPECT_EQ(w->frameGeometry(), frame) << "start " << start;
        EXPECT_TRUE(w->close());
    }
}

// Only Geometry is filled in and Placement stays empty, so the window has just the inner area to
// go by.
TEST_F(RememberedWindowTest, AnOlderFileThatKeptOnlyTheAreaInsideTheFramePutsThatAreaBack)
{
    TWindowState state;
    state.Geometry = QRect(40, 30, 700, 500);
    ASSERT_TRUE(TWindowSettings(settingsFile).Save(state));
    auto w = OpenRemembering();
    EXPECT_EQ(w->geometry(), *state.Geometry);
}

TEST_F(RememberedWindowTest, TheTreeTakesItsShareOfALargerWindow)
{
    auto w = OpenRemembering();
    w->resize(640, 480);
    ASSERT_TRUE(WaitFor([&] { return w->Splitter1->width() > 0 && w->width() == 640; }));
    const auto treeShare = [&] { return double(w->Splitter1->sizes().value(0)) / w->Splitter1->width(); };
    const int narrow = w->Splitter1->sizes().value(0);
    const double share = treeShare();
    EXPECT_GT(share, 0.2);

    w->resize(1600, 900);
    ASSERT_TRUE(WaitFor([&] { return w->width() == 1600; }));
    // The window grows 2.5 times, so a tree of 160 that keeps its quarter becomes 400, beyond the
    // 320 asked here; one of fixed width would fail.
    EXPECT_GT(w->Splitter1->sizes().value(0), narrow * 2);
    EXPECT_NEAR(treeShare(), share, 0.05);
}

} // namespace
