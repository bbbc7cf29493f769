#include "DiskRowDelegate.h"
#include "DiskSpace.h"
#include "DiskSpaceWatch.h"
#include "Patience.h"
#include "ScopedHome.h"
#include "ShellTreeModel.h"
#include "ShellTreeView.h"

#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class HomeEntryTest : public ::testing::Test {
protected:
    // The path is made canonical because the tests compare paths as strings: a temporary folder
    // reached through a symbolic link would otherwise differ from what the tree may report.
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        home_ = fs::canonical(temp_.path().toStdString()).native() + "/me";
        fs::create_directories(home_ + "/Documents");
        fs::create_directories(home_ + "/Music");
    }

    // Row counts from 0 among the computer node's children, where the home entry, the disks and
    // the recent group all stand. A row past the end gives an invalid index.
    static QModelIndex Entry(TShellTreeView &tree, int row)
    {
        return tree.model()->index(row, 0, tree.ShellModel()->ComputerIndex());
    }

    QTemporaryDir temp_;
    std::string home_;
};

// The delegate's look at a row, as it paints it.
struct OpenDelegate : TDiskRowDelegate {
    using TDiskRowDelegate::initStyleOption;
};

} // namespace

TEST_F(HomeEntryTest, HomeIsTheFirstEntryAndShowsTheSpaceOfItsDisk)
{
    constexpr std::uint64_t gigabyte = 1'000'000'000;
    const std::string home = home_;
    // Answers for the home folder alone, so a usage text on row 0 can come from no other place.
    // The home path has to match without the trailing slash that ScopedHome is given below.
    ScopedDiskSpaceReader disks([home](const std::string &place) -> std::optional<TDiskSpace> {
        if (place == home)
            return TDiskSpace{500 * gigabyte, 380 * gigabyte, 380 * gigabyte};
        return std::nullopt;
    });
    ScopedHome scoped(home_ + "/");
    TShellTreeView tree;
    tree.DiskWatch()->SetIntervals(60000, 300);
    tree.resize(320, 400);
    tree.show();

    const QModelIndex first = Entry(tree, 0);
    EXPECT_EQ(first, tree.ShellModel()->HomeIndex());
    EXPECT_EQ(first.data().toString(), "Home");
    // The slash added to the home path above is gone from the entry's path.
    EXPECT_EQ(tree.ShellModel()->PathOf(first), home_);
    EXPECT_EQ(first.data(TShellTreeModel::DiskDetailRole).toString().toStdString(), home_);
    EXPECT_FALSE(first.data(Qt::DecorationRole).value<QIcon>().isNull());
    // The disks follow, the machine's root first.
    EXPECT_EQ(tree.ShellModel()->PathOf(Entry(tree, 1)), "/");
    EXPECT_EQ(tree.ShellModel()->MountPoints().front(), "/");

    // The usage is not there at once. The row is looked up anew on every try, so the check holds
    // no index across model changes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Entry(tree, 0).data(TShellTreeModel::DiskUsageTextRole).toString() == "380 GB free of 500 GB"; },
        kPatience));
    // Used is 500 - 380 = 120 GB, out of 120 + 380 = 500 GB, which makes 0.24.
    EXPECT_NEAR(Entry(tree, 0).data(TShellTreeModel::DiskUsedRole).toDouble(), 0.24, 1e-9);

    // Selected, it names the home folder, and it opens onto its subfolders.
    tree.SelectHome();
    EXPECT_EQ(tree.SelectedPath(), home_);
    const QPersistentModelIndex selected(Entry(tree, 0));
    tree.ExpandSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.ShellModel()->IsListed(selected); }, kPatience));
    std::vector<std::string> paths;
    for (int row = 0; row < tree.model()->rowCount(selected); ++row)
        paths.push_back(tree.ShellModel()->PathOf(tree.model()->index(row, 0, selected)));
    EXPECT_EQ(paths, (std::vector<std::string>{home_ + "/Documents", home_ + "/Music"}));
}

// No home, the root, a missing folder and a relative path each give no entry. The first row is
// then the root's disk, and SelectHome falls back to the computer node.
TEST_F(HomeEntryTest, NoHomeFolderNoEntry)
{
    for (const std::string &home : {std::string(), std::string("/"), home_ + "/gone", std::string("relative")}) {
        ScopedHome scoped(home);
        TShellTreeView tree;
        EXPECT_FALSE(tree.ShellModel()->HomeIndex().isValid()) << home;
        EXPECT_EQ(tree.ShellModel()->PathOf(Entry(tree, 0)), "/") << home;
        tree.SelectHome();
        EXPECT_EQ(tree.SelectedPath(), TShellTreeView::ComputerPath) << home;
    }
}

TEST_F(HomeEntryTest, DisksMountedLaterGoBelowHome)
{
    TShellTreeView tree(std::vector<TMountedVolume>{{"/dev/sda1", "/", "ext4"}});
    TShellTreeModel *model = tree.ShellModel();
    model->SetHome(home_);
    model->SetRecentFolders({"/srv"});
    // The new disk has to be inserted between the root's row and the recent group, which moves
    // from row 2 to row 3 while home keeps row 0.
    tree.SetVolumes({{"/dev/sda1", "/", "ext4"}, {"/dev/sdc1", "/media/new", "ext4", "NEW", true, false}});
    EXPECT_EQ(model->PathOf(Entry(tree, 0)), home_);
    EXPECT_EQ(model->PathOf(Entry(tree, 1)), "/");
    EXPECT_EQ(model->PathOf(Entry(tree, 2)), "/media/new");
    EXPECT_EQ(model->RecentGroupIndex().row(), 3);
    // The order here is not that of the rows: the disks come first and home last.
    EXPECT_EQ(model->SpacePlaces(), (std::vector<std::string>{"/", "/media/new", home_}));
    model->SetHome({});
    EXPECT_FALSE(model->HomeIndex().isValid());
    EXPECT_EQ(model->PathOf(Entry(tree, 0)), "/");
}

TEST_F(HomeEntryTest, RecentFoldersTooLongLoseTheirMiddleAndShowWholeInTheirHint)
{
    TShellTreeView tree(std::vector<TMountedVolume>{{"/dev/sda1", "/", "ext4"}});
    TShellTreeModel *model = tree.ShellModel();
    const std::string deep = "/srv/projects/customers/the-same-long-start/";
    model->SetRecentFolders({deep + "invoices-2025", deep + "invoices-2026"});
    tree.resize(160, 300);
    tree.show();
    // The window must be on screen before NameCut is asked, as whether a name is cut depends on
    // the width the view really has.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

    const QModelIndex group = model->RecentGroupIndex();
    OpenDelegate delegate;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex recent = model->index(row, 0, group);
        QStyleOptionViewItem option;
        // Starting from ElideRight shows that the change to ElideMiddle is the delegate's doing,
        // not the option's default.
        option.textElideMode = Qt::ElideRight;
        delegate.initStyleOption(&option, recent);
        EXPECT_EQ(option.textElideMode, Qt::ElideMiddle);
        EXPECT_TRUE(tree.NameCut(recent));
        EXPECT_EQ(tree.NameHint(recent).toStdString(), model->PathOf(recent));
        // What shows keeps the end that tells the two apart.
        const QString shown = option.fontMetrics.elidedText(recent.data().toString(), option.textElideMode, 120);
        EXPECT_TRUE(shown.endsWith(row == 0 ? "2025" : "2026")) << shown.toStdString();
    }
    // A disk's or a folder's name keeps its start.
    QStyleOptionViewItem option;
    // The same start as for the recent rows, but here the delegate must leave it alone.
    option.textElideMode = Qt::ElideRight;
    delegate.initStyleOption(&option, Entry(tree, 0));
    EXPECT_EQ(option.textElideMode, Qt::ElideRight);
}
