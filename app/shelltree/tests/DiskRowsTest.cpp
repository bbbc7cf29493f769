/*
 * Drives a real tree widget over a made-up table of disks and checks what its disk rows and recent
 * folders say, how they are drawn and which input they let through. A test fills the table, builds
 * the tree and, where it needs space figures, shows it, because showing is what starts the
 * questions. The answers come from other threads through the event loop, so the tests wait for a
 * row's text to change instead of reading it straight away. Later changes to the table reach the
 * rows only through another round of questions.
 */
#include "DiskRowDelegate.h"
#include "DiskSpace.h"
#include "DiskSpaceWatch.h"
#include "Patience.h"
#include "ShellTreeModel.h"
#include "ShellTreeView.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <set>

namespace {

// Answers from a table; a mount point on hold makes its question wait until
// released, as a dead network server does.
class FakeDisks {
public:
    // Shared by the test and the threads that ask; the mutex guards both containers.
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        std::map<std::string, TDiskSpace> spaces;
        std::set<std::string> onHold;
    };

    // The reader is built from state_, so state_ must stay declared before scoped_: members are
    // initialised in the order of their declaration.
    FakeDisks() : state_(std::make_shared<State>()), scoped_(Reader(state_)) {}
    // Wakes the questions still on hold, which would otherwise wait for good on threads that
    // outlive the test.
    ~FakeDisks() { ReleaseAll(); }

    void Set(const std::string &point, TDiskSpace space)
    {
        std::lock_guard lock(state_->mutex);
        state_->spaces[point] = space;
    }
    void Hold(const std::string &point)
    {
        std::lock_guard lock(state_->mutex);
        state_->onHold.insert(point);
    }
    // Several questions may wait at once, so all are woken, and each checks its own mount point
    // again.
    void ReleaseAll()
    {
        std::lock_guard lock(state_->mutex);
        state_->onHold.clear();
        state_->released.notify_all();
    }

private:
    // The reader holds the state, not the fixture: a question on hold may
    // end after the test has.
    static TDiskSpaceReader Reader(std::shared_ptr<State> state)
    {
        return [state](const std::string &point) -> std::optional<TDiskSpace> {
            std::unique_lock lock(state->mutex);
            // Waiting gives up the mutex, so a held point delays neither the questions about other
            // points nor Set. The table is read only after the wait, so a late answer carries the
            // figures of that moment.
            state->released.wait(lock, [&] { return !state->onHold.count(point); });
            const auto found = state->spaces.find(point);
            if (found == state->spaces.end())
                return std::nullopt;
            return found->second;
        };
    }

    std::shared_ptr<State> state_;
    ScopedDiskSpaceReader scoped_;
};

// Decimal, as the rows count: 1000 * GB reads "1 TB" and 1500 * GB reads "1.5 TB".
constexpr std::uint64_t GB = 1'000'000'000;

class DiskRowsTest : public ::testing::Test {
protected:
    // Passing the volumes in keeps the machine's own disks, its home folder and its later mounts
    // out of the tree, so the disks are rows 0, 1 and 2. The tree is returned unshown, which lets
    // a test fill the table before the first question.
    std::unique_ptr<TShellTreeView> MakeTree()
    {
        auto tree = std::make_unique<TShellTreeView>(std::vector<TMountedVolume>{
            {"/dev/sda1", "/", "ext4"},
            {"/dev/sdb1", "/media/stick", "vfat", "MY STICK", true, false},
            {"server:/export", "/net/export", "nfs4", "", false, true}});
        // In milliseconds. A minute between rounds keeps a second round out of a short test, so a
        // refresh has to be asked for; 300 is the time-out after which a silent disk counts as not
        // responding.
        tree->DiskWatch()->SetIntervals(60000, 300);
        tree->resize(320, 300);
        return tree;
    }

    static QModelIndex Disk(TShellTreeView &tree, int row)
    {
        return tree.model()->index(row, 0, tree.ShellModel()->ComputerIndex());
    }

    static QString UsageText(TShellTreeView &tree, int row)
    {
        return Disk(tree, row).data(TShellTreeModel::DiskUsageTextRole).toString();
    }

    // A fixture member, so it outlives the tree, which is a local of the test's body.
    FakeDisks disks;
};

// Whether the row's picture holds a pixel of the colour.
bool RowShows(TShellTreeView &tree, const QModelIndex &index, const QColor &colour)
{
    // Only an exact match counts, so pixels blended at an edge are passed over and the bar needs
    // some area of its plain colour.
    const QImage image = tree.viewport()->grab(tree.visualRect(index)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace

TEST_F(DiskRowsTest, EachDiskShowsItsLabelOrDeviceAndWhatKindItIs)
{
    auto tree = MakeTree();
    const auto detail = [&](int row) {
        return Disk(*tree, row).data(TShellTreeModel::DiskDetailRole).toString().toStdString();
    };
    EXPECT_EQ(Disk(*tree, 0).data().toString(), "/");
    EXPECT_EQ(detail(0), "/dev/sda1");
    EXPECT_EQ(Disk(*tree, 1).data().toString(), "/media/stick");
    EXPECT_EQ(detail(1), "MY STICK \u00b7 removable");
    EXPECT_EQ(detail(2), "server:/export \u00b7 network");
    // Folders are not disks.
    EXPECT_FALSE(tree->ShellModel()->ComputerIndex().data(TShellTreeModel::DiskDetailRole).isValid());
}

TEST_F(DiskRowsTest, BarsShowFreeOfTotalAndTurnOrangeFromNinetyPercent)
{
    disks.Set("/", {1000 * GB, 588 * GB, 412 * GB});
    // 30 of 32 GB are taken, about 94 %, which is past the ninety percent; the root disk above is
    // well below it.
    disks.Set("/media/stick", {32 * GB, 2 * GB, 2 * GB});
    disks.Set("/net/export", {2000 * GB, 1500 * GB, 1500 * GB});
    auto tree = MakeTree();
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    // The disks answer in no fixed order, so each row is waited for by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !UsageText(*tree, 2).isEmpty(); }, kPatience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !UsageText(*tree, 1).isEmpty(); }, kPatience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !UsageText(*tree, 0).isEmpty(); }, kPatience));

    EXPECT_EQ(UsageText(*tree, 0), "412 GB free of 1 TB");
    EXPECT_EQ(UsageText(*tree, 1), "2 GB free of 32 GB");
    EXPECT_EQ(UsageText(*tree, 2), "1.5 TB free of 2 TB");
    EXPECT_FALSE(Disk(*tree, 0).data(TShellTreeModel::DiskCriticalRole).toBool());
    EXPECT_TRUE(Disk(*tree, 1).data(TShellTreeModel::DiskCriticalRole).toBool());

    // As drawn: the rows are two lines high, the full stick's bar orange,
    // the others blue.
    EXPECT_GT(tree->visualRect(Disk(*tree, 0)).height(), 2 * tree->fontMetrics().height());
    EXPECT_TRUE(RowShows(*tree, Disk(*tree, 1), TDiskRowDelegate::CriticalColour()));
    EXPECT_FALSE(RowShows(*tree, Disk(*tree, 1), TDiskRowDelegate::NormalColour()));
    EXPECT_TRUE(RowShows(*tree, Disk(*tree, 0), TDiskRowDelegate::NormalColour()));
    EXPECT_FALSE(RowShows(*tree, Disk(*tree, 0), TDiskRowDelegate::CriticalColour()));
}

TEST_F(DiskRowsTest, ARefreshShowsTheNewSpace)
{
    disks.Set("/", {1000 * GB, 588 * GB, 412 * GB});
    auto tree = MakeTree();
    tree->show();
    // The old figure must be on show before the table changes, or the first round could already
    // bring the new one and prove nothing about the refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return UsageText(*tree, 0) == "412 GB free of 1 TB"; }, kPatience));
    disks.Set("/", {1000 * GB, 50 * GB, 20 * GB});
    tree->DiskWatch()->AskAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return UsageText(*tree, 0) == "20 GB free of 1 TB"; }, kPatience));
    EXPECT_TRUE(Disk(*tree, 0).data(TShellTreeModel::DiskCriticalRole).toBool());
}

TEST_F(DiskRowsTest, AHungShareSaysNotRespondingWithoutHoldingUpTheWindow)
{
    disks.Set("/", {1000 * GB, 588 * GB, 412 * GB});
    disks.Set("/net/export", {2000 * GB, 1500 * GB, 1500 * GB});
    disks.Hold("/net/export");
    auto tree = MakeTree();
    QSignalSpy doubleClicks(tree.get(), &QAbstractItemView::doubleClicked);
    QSignalSpy enters(tree.get(), &TShellTreeView::enterPressed);
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    // The window goes on answering while the share hangs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return UsageText(*tree, 2) == "not responding"; }, kPatience));
    EXPECT_EQ(UsageText(*tree, 0), "412 GB free of 1 TB");
    EXPECT_FALSE(Disk(*tree, 2).data(TShellTreeModel::DiskUsedRole).isValid());

    // Looking into it would hang: neither a double-click nor Enter goes on.
    const QPoint centre = tree->visualRect(Disk(*tree, 2)).center();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
    // Enter acts on the selected node, so the share is selected here whatever the double-click
    // did.
    tree->setCurrentIndex(Disk(*tree, 2));
    QTest::keyClick(tree.get(), Qt::Key_Return);
    EXPECT_EQ(doubleClicks.count(), 0);
    EXPECT_EQ(enters.count(), 0);

    // A late answer brings it back.
    disks.ReleaseAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return UsageText(*tree, 2) == "1.5 TB free of 2 TB"; }, kPatience));
    QTest::keyClick(tree.get(), Qt::Key_Return);
    EXPECT_EQ(enters.count(), 1);
}

TEST_F(DiskRowsTest, WithNoThreadToAskOnTheDiskKeepsItsSpaceAndIsAskedAgainLater)
{
    disks.Set("/", {1000 * GB, 588 * GB, 412 * GB});
    auto tree = MakeTree();
    tree->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return UsageText(*tree, 0) == "412 GB free of 1 TB"; }, kPatience));

    // At the thread limit no question can be asked: the window goes on.
    int refused = 0;
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void, which does not fit the factory's type.
    tree->DiskWatch()->ThreadFactory = [&refused](std::function<void()>) -> std::thread {
        ++refused;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    disks.Set("/", {1000 * GB, 50 * GB, 20 * GB});
    tree->DiskWatch()->AskAll();
    QTest::qWait(400); // past the time-out: a refused question is no hung disk
    EXPECT_GT(refused, 0);
    EXPECT_EQ(UsageText(*tree, 0), "412 GB free of 1 TB");

    // Back to real threads. The factory also refers to refused, which is destroyed before the
    // tree, so it must not stay set.
    tree->DiskWatch()->ThreadFactory = nullptr;
    tree->DiskWatch()->AskAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return UsageText(*tree, 0) == "20 GB free of 1 TB"; }, kPatience));
}

TEST_F(DiskRowsTest, RecentFoldersShowLastUnderTheComputer)
{
    auto tree = MakeTree();
    TShellTreeModel *model = tree->ShellModel();
    EXPECT_FALSE(model->RecentGroupIndex().isValid());
    model->SetRecentFolders({"/srv/photos", "/home/me"});
    const QModelIndex group = model->RecentGroupIndex();
    ASSERT_TRUE(group.isValid());
    // Rows 0 to 2 are the disks.
    EXPECT_EQ(group.row(), 3);
    EXPECT_EQ(group.data().toString(), "Recent Folders");
    EXPECT_TRUE(tree->isExpanded(group));
    ASSERT_EQ(model->rowCount(group), 2);
    EXPECT_EQ(model->PathOf(model->index(0, 0, group)), "/srv/photos");
    EXPECT_EQ(model->index(1, 0, group).data().toString(), "/home/me");
    EXPECT_FALSE(model->hasChildren(model->index(0, 0, group)));
    // The group is no folder.
    EXPECT_EQ(model->PathOf(group), "");

    model->SetRecentFolders({"/home/me"});
    // The group is looked up afresh, since a plain index is not to be kept across a change of the
    // model.
    ASSERT_EQ(model->rowCount(model->RecentGroupIndex()), 1);
    model->SetRecentFolders({});
    EXPECT_FALSE(model->RecentGroupIndex().isValid());
    EXPECT_EQ(model->rowCount(model->ComputerIndex()), 3);
}

TEST_F(DiskRowsTest, DisksMountedAndUnmountedLaterComeAndGo)
{
    disks.Set("/", {1000 * GB, 588 * GB, 412 * GB});
    disks.Set("/media/new", {64 * GB, 10 * GB, 10 * GB});
    auto tree = MakeTree();
    tree->ShellModel()->SetRecentFolders({"/srv"});
    tree->show();
    // A persistent index follows its node through inserts and removals and turns invalid if the
    // node is removed, so it tells a kept node from one built anew.
    const QPersistentModelIndex root = Disk(*tree, 0);
    // The stick goes, the share moves up from row 2 to row 1 and the new disk takes row 2.
    tree->SetVolumes({{"/dev/sda1", "/", "ext4"},
                      {"server:/export", "/net/export", "nfs4", "", false, true},
                      {"/dev/sdc1", "/media/new", "ext4", "NEW", true, false}});
    EXPECT_EQ(tree->ShellModel()->MountPoints(), (std::vector<std::string>{"/", "/net/export", "/media/new"}));
    EXPECT_EQ(QModelIndex(root), Disk(*tree, 0)) << "a disk that stays keeps its node";
    EXPECT_EQ(tree->ShellModel()->RecentGroupIndex().row(), 3) << "the recent folders stay last";
    // Changing the volumes of a shown tree asks all disks at once; the next regular round would be
    // a minute away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return UsageText(*tree, 2) == "10 GB free of 64 GB"; }, kPatience));
    EXPECT_EQ(Disk(*tree, 2).data(TShellTreeModel::DiskDetailRole).toString().toStdString(),
              "NEW \u00b7 removable");
}
