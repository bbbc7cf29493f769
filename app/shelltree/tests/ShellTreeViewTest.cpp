/*
 * Drives the folder tree as a user and a program would, against real folders made in a temporary
 * place. SetPath selects a folder by path, ExpandSelected starts its listing, and the model fills
 * in the rows later, while the event loop runs. Tests that need the full set of rows therefore
 * wait for IsListed first, and hold persistent indexes across the wait. They cover listing and
 * order, selection, mouse and keyboard, row heights, changes on disk, and big folders that are
 * merged piece by piece.
 */
#include "Patience.h"
#include "ShellTreeModel.h"
#include "ShellTreeView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The bytes 0xFF and 0xFE never occur in UTF-8, so this name cannot be turned into a caption and
// back without loss. It must reach the tree's paths as raw bytes.
const std::string kNotUtf8 = "x\xff\xfe";

// A small folder tree in a temporary folder:
//   a/b/c, a/b2, .hidden, x<0xFF 0xFE>, link -> a, file.txt, broken -> nowhere
class ShellTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        // Canonical, because the tests compare whole paths as strings and a symbolic link on the
        // way to the temporary folder would make them differ.
        root_ = fs::canonical(temp_.path().toStdString()).native();
        for (const char *folder : {"a/b/c", "a/b2", ".hidden"})
            fs::create_directories(root_ + "/" + folder);
        fs::create_directory(root_ + "/" + kNotUtf8);
        fs::create_directory_symlink(root_ + "/a", root_ + "/link");
        fs::create_symlink(root_ + "/nowhere", root_ + "/broken");
        std::ofstream(root_ + "/file.txt") << "not a folder";
    }

    // The view lists "/" and, as a second volume, the fixture's folder "a".
    std::unique_ptr<TShellTreeView> MakeTree()
    {
        auto tree = std::make_unique<TShellTreeView>(std::vector<TMountedVolume>{
            {"/dev/root", "/", "ext4"}, {"/dev/test", root_ + "/a", "ext4"}});
        // A size and a shown window give the rows real rectangles, which the mouse clicks and the
        // visualRect checks rely on.
        tree->resize(300, 400);
        tree->show();
        return tree;
    }

    // Runs the event loop while it waits, so listings can be merged and other events handled in
    // the meantime. It gives false after kPatience, so callers assert on it.
    static bool WaitListed(TShellTreeView &tree, const QPersistentModelIndex &index)
    {
        return QTest::qWaitFor([&] { return tree.ShellModel()->IsListed(index); }, kPatience);
    }

    // Gives the rows in the order shown, so a comparison checks the order as well. Before the
    // folder is listed it may return just the nodes that a path lookup made.
    static std::vector<std::string> ChildPaths(TShellTreeView &tree, const QPersistentModelIndex &parent)
    {
        std::vector<std::string> paths;
        for (int row = 0; row < tree.model()->rowCount(parent); ++row)
            paths.push_back(tree.ShellModel()->PathOf(tree.model()->index(row, 0, parent)));
        return paths;
    }

    // Persistent, since listings that arrive later move rows.
    static QPersistentModelIndex Selected(TShellTreeView &tree)
    {
        // value(0) gives an invalid index when nothing is selected, where plain indexing of an
        // empty list would be an error.
        return tree.selectionModel()->selectedRows().value(0);
    }

    void TearDown() override
    {
        // QTemporaryDir cannot remove a name that is not UTF-8.
        std::error_code ignored;
        // Runs before the members are destroyed, so QTemporaryDir finds its folder gone already.
        // An error here is dropped, as cleaning up must not fail a test that passed.
        fs::remove_all(root_, ignored);
    }

    QTemporaryDir temp_;
    std::string root_;
};

TEST_F(ShellTreeTest, StartsWithTheComputerExpandedAndSelected)
{
    auto tree = MakeTree();
    const QAbstractItemModel *model = tree->model();
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex computer = model->index(0, 0);
    EXPECT_EQ(computer.data().toString(), "Computer");
    EXPECT_TRUE(tree->isExpanded(computer));
    EXPECT_TRUE(tree->HasSelectedNode());
    EXPECT_EQ(tree->SelectedPath(), TShellTreeView::ComputerPath);
    // The computer node's path must not name a folder that exists, or callers could not tell the
    // node from that folder.
    EXPECT_FALSE(fs::is_directory(tree->SelectedPath()));

    EXPECT_EQ(ChildPaths(*tree, computer), (std::vector<std::string>{"/", root_ + "/a"}));
    EXPECT_EQ(model->index(0, 0, computer).data().toString(), "/");
    EXPECT_EQ(model->index(1, 0, computer).data().toString(), QString::fromStdString(root_ + "/a"));
    EXPECT_FALSE(model->index(0, 0, computer).data(Qt::DecorationRole).value<QIcon>().isNull());

    tree->clearSelection();
    EXPECT_FALSE(tree->HasSelectedNode());
    // No selection gives an empty path, which differs from the computer node's.
    EXPECT_EQ(tree->SelectedPath(), "");
}

TEST_F(ShellTreeTest, TheDefaultTreeListsThisMachinesRoot)
{
    TShellTreeView tree;
    const QModelIndex computer = tree.model()->index(0, 0);
    // After the home folder, when the user has one.
    const int firstDisk = tree.ShellModel()->HomeIndex().isValid() ? 1 : 0;
    // Makes sure the row exists before its path is read below: row 1 needs two rows, row 0 needs
    // one.
    ASSERT_GE(tree.model()->rowCount(computer), firstDisk + 1);
    EXPECT_EQ(tree.ShellModel()->PathOf(tree.model()->index(firstDisk, 0, computer)), "/");
}

TEST_F(ShellTreeTest, ListsFoldersAndHiddenFoldersButNoFiles)
{
    auto tree = MakeTree();
    tree->SetPath(root_);
    const QPersistentModelIndex folder = Selected(*tree);
    tree->ExpandSelected();
    ASSERT_TRUE(WaitListed(*tree, folder));
    EXPECT_TRUE(tree->isExpanded(folder));

    std::vector<std::string> names;
    for (const auto &path : ChildPaths(*tree, folder))
        names.push_back(fs::path(path).filename().native());
    // Sorted by bytes, because this test is about which names are there; the tree's own order has
    // its own test. The link to a folder is in the list, while the file and the link to nowhere
    // are not.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "link", kNotUtf8}));
}

TEST_F(ShellTreeTest, SortsFoldersIgnoringCaseWithNumbersByValue)
{
    // The folder is empty before this, so the listing holds just these four. Plain byte order
    // would give A, B2, a1, b10; ignoring case and reading numbers by value gives A, a1, B2, b10.
    for (const char *name : {"b10", "B2", "a1", "A"})
        fs::create_directory(root_ + "/.hidden/" + name);
    auto tree = MakeTree();
    tree->SetPath(root_ + "/.hidden");
    const QPersistentModelIndex folder = Selected(*tree);
    tree->ExpandSelected();
    ASSERT_TRUE(WaitListed(*tree, folder));
    QStringList captions;
    for (int row = 0; row < tree->model()->rowCount(folder); ++row)
        captions << tree->model()->index(row, 0, folder).data().toString();
    EXPECT_EQ(captions, (QStringList{"A", "a1", "B2", "b10"}));
}

TEST_F(ShellTreeTest, SetPathExpandsEachAncestorAndSelectsTheFolder)
{
    struct Case {
        std::string path;
        std::string selected;
        size_t depthBelowVolume; // nodes between the volume and the folder
    };
    // The volume with the longest mount point holding the folder is used.
    const std::vector<Case> cases = {
        {root_ + "/.hidden", root_ + "/.hidden", SIZE_MAX},
        {root_ + "/a/b/c", root_ + "/a/b/c", 1},
        {root_ + "//a/./b/", root_ + "/a/b", 0},
        {root_ + "/a", root_ + "/a", SIZE_MAX},
        {"/", "/", SIZE_MAX},
    };
    // One tree serves all the cases, so each path is set with the previous one still selected and
    // expanded, not on a fresh tree.
    auto tree = MakeTree();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        tree->SetPath(c.path);
        EXPECT_EQ(tree->SelectedPath(), c.selected);
        const QModelIndex selected = Selected(*tree);
        EXPECT_EQ(tree->currentIndex(), selected);
        EXPECT_FALSE(tree->visualRect(selected).isEmpty()) << "scrolled into view";
        // Walks from the parent up to the computer node. The selected folder itself is left out,
        // as SetPath need not expand it.
        for (QModelIndex above = selected.parent(); above.isValid(); above = above.parent())
            EXPECT_TRUE(tree->isExpanded(above)) << tree->ShellModel()->PathOf(above);
    }
    // root_/a/b/c sits under the volume root_/a, not under "/".
    tree->SetPath(root_ + "/a/b/c");
    // The selected node is c, its parent b, and the parent of that is the volume a, which must
    // hang directly below the computer node.
    const QModelIndex volume = Selected(*tree).parent().parent();
    EXPECT_EQ(volume.parent(), tree->model()->index(0, 0));
    EXPECT_EQ(tree->ShellModel()->PathOf(volume), root_ + "/a");
}

TEST_F(ShellTreeTest, SelectionSurvivesTheListingsThatFollowSetPath)
{
    auto tree = MakeTree();
    tree->SetPath(root_ + "/a/b/c");
    const QPersistentModelIndex volume = Selected(*tree).parent().parent();
    // SetPath needs just the nodes along the path; the volume's full listing comes afterwards and
    // brings in b2. It has to take over the existing node for b rather than add a second one, or
    // the selected c below it would be lost.
    ASSERT_TRUE(WaitListed(*tree, volume));
    EXPECT_EQ(ChildPaths(*tree, volume),
              (std::vector<std::string>{root_ + "/a/b", root_ + "/a/b2"}));
    EXPECT_EQ(tree->SelectedPath(), root_ + "/a/b/c");
}

TEST_F(ShellTreeTest, SetPathRejectsWhatIsNoFolder)
{
    auto tree = MakeTree();
    tree->SetPath(root_ + "/a");
    // A missing folder, a file, a link to nowhere, a relative path and an empty one: all must fail
    // alike.
    for (const std::string &path : {root_ + "/missing", root_ + "/file.txt", root_ + "/broken",
                                   std::string("a/b"), std::string()}) {
        SCOPED_TRACE(path);
        try {
            tree->SetPath(path);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &error) {
            // The message quotes the path just as it was passed in.
            EXPECT_EQ(std::string(error.what()), "Error setting path: \"" + path + "\"");
            // Callers may catch either type: the error is a std::runtime_error and also a
            // TShellTreeError.
            EXPECT_NE(dynamic_cast<const TShellTreeError *>(&error), nullptr);
        }
        // A failed call leaves the earlier selection in place.
        EXPECT_EQ(tree->SelectedPath(), root_ + "/a");
    }
}

TEST_F(ShellTreeTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string path = root_ + "/" + kNotUtf8;
    auto tree = MakeTree();

    tree->SetPath(path);
    EXPECT_EQ(tree->SelectedPath(), path);

    // The same node, found by the folder's listing rather than by its path.
    tree->SetPath(root_);
    const QPersistentModelIndex folder = Selected(*tree);
    tree->ExpandSelected();
    ASSERT_TRUE(WaitListed(*tree, folder));
    const auto paths = ChildPaths(*tree, folder);
    const auto found = std::find(paths.begin(), paths.end(), path);
    ASSERT_NE(found, paths.end());
    // ChildPaths goes row by row, so the position in the list is the row number.
    tree->setCurrentIndex(tree->model()->index(int(found - paths.begin()), 0, folder));
    EXPECT_EQ(tree->SelectedPath(), path);
}

TEST_F(ShellTreeTest, NamesCannotBeEdited)
{
    auto tree = MakeTree();
    tree->SetPath(root_ + "/a/b");
    const QPersistentModelIndex folder = Selected(*tree);
    // The model refuses edits both through its flags and in setData. The lines below then try the
    // view's own ways in: the F2 key, a double-click and a direct call to edit.
    EXPECT_FALSE(tree->model()->flags(folder) & Qt::ItemIsEditable);
    EXPECT_FALSE(tree->model()->setData(folder, "renamed"));

    tree->setFocus();
    QTest::keyClick(tree.get(), Qt::Key_F2);
    const QPoint centre = tree->visualRect(folder).center();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
    tree->edit(folder);
    // Lets an editor that is opened through a posted event appear before the search for one.
    QCoreApplication::processEvents();

    EXPECT_TRUE(tree->findChildren<QLineEdit *>().isEmpty()) << "an editor was opened";
    EXPECT_EQ(folder.data().toString(), "b");
    EXPECT_TRUE(fs::is_directory(root_ + "/a/b"));
}

TEST_F(ShellTreeTest, RightClickSelectsTheNode)
{
    auto tree = MakeTree();
    tree->SetPath(root_ + "/a/b");
    // The first child of the computer node is the volume "/". The selected folder sits under the
    // other volume, so the click has to move the selection.
    const QModelIndex sibling = tree->model()->index(0, 0, tree->model()->index(0, 0));
    ASSERT_EQ(tree->ShellModel()->PathOf(sibling), "/");
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(sibling).center());
    EXPECT_EQ(tree->SelectedPath(), "/");
}

TEST_F(ShellTreeTest, DoubleClickReportsTheNodeItSelected)
{
    auto tree = MakeTree();
    tree->SetPath(root_ + "/a/b");
    const QModelIndex target = tree->model()->index(0, 0, tree->model()->index(0, 0));
    std::string seen;
    // The path is read inside the signal's handler, since a window acts on it right there: the
    // selection must have moved before doubleClicked is sent.
    QObject::connect(tree.get(), &QAbstractItemView::doubleClicked,
                     [&] { seen = tree->SelectedPath(); });
    const QPoint centre = tree->visualRect(target).center();
    // A real double-click starts with a plain click, so one is sent first.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(seen, "/");
    EXPECT_FALSE(tree->isExpanded(target)) << "expanding is left to the window";
}

// Enter and Return are the keyboard's double-click; a click beside the
// nodes keeps the selection; the selection shows whether the tree has the
// focus.
TEST_F(ShellTreeTest, KeyboardDoubleClickBlankClicksAndVisibleFocus)
{
    auto tree = MakeTree();
    // Keyboard focus and the colour of a focused selection both depend on the window being active,
    // so the test waits for that before it sends keys.
    QApplication::setActiveWindow(tree.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(tree.get()));
    tree->SetPath(root_ + "/a/b");
    std::vector<std::string> chosen;
    QObject::connect(tree.get(), &TShellTreeView::enterPressed, [&] { chosen.push_back(tree->SelectedPath()); });
    tree->setFocus();
    QTest::keyClick(tree.get(), Qt::Key_Return);
    // The keypad's Enter arrives with KeypadModifier set, so the view has to let that modifier
    // through while it still turns Ctrl down. Two of the three key presses count.
    QTest::keyClick(tree.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(tree.get(), Qt::Key_Return, Qt::ControlModifier); // not a double-click
    EXPECT_EQ(chosen, (std::vector<std::string>{root_ + "/a/b", root_ + "/a/b"}));
    EXPECT_FALSE(tree->isExpanded(tree->currentIndex())) << "expanding is left to the window";

    const QPoint blank(tree->viewport()->width() - 2, tree->viewport()->height() - 2);
    // Makes sure the point really lies beside the nodes; on a row, the clicks below would test
    // something else.
    ASSERT_FALSE(tree->indexAt(blank).isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, blank);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, blank);
    EXPECT_EQ(tree->SelectedPath(), root_ + "/a/b");

    // The row may reach past the viewport's right edge.
    const QRect selected = tree->visualRect(tree->currentIndex()) & tree->viewport()->rect();
    // Paints the view and takes the pixel just inside the row's right edge at half its height,
    // where the highlight's colour can be compared with and without focus.
    auto highlight = [&] {
        return tree->viewport()->grab().toImage().pixelColor(selected.right() - 1, selected.center().y());
    };
    const QColor focused = highlight();
    tree->clearFocus();
    const QColor unfocused = highlight();
    EXPECT_NE(focused, unfocused);
    // White stands for an unselected background here, so a highlight that disappears with the
    // focus is caught as well as one that does not change.
    EXPECT_NE(unfocused, QColor(Qt::white)) << "the selection vanished without the focus";
}

// As an analysis run does: select, scroll to the top, expand; the folder
// stays on top while the listing of its parent adds the folders before it.
TEST_F(ShellTreeTest, ScrollSelectedToTopKeepsTheNodeOnTop)
{
    // Forty f folders join b and b2, which puts zz at row 42. The forty folders inside zz give
    // enough rows below it for zz to be able to stand at the top of a 200-pixel view.
    for (int i = 0; i < 40; ++i) {
        fs::create_directory(root_ + "/a/f" + std::to_string(i));
        fs::create_directories(root_ + "/a/zz/c" + std::to_string(i));
    }
    auto tree = MakeTree();
    tree->resize(300, 200);
    tree->SetPath(root_ + "/a/zz");
    const QPersistentModelIndex folder = Selected(*tree);
    // Scrolling comes before the listings, when few rows exist, so the view has to hold on to the
    // wish while rows are added above and below.
    tree->ScrollSelectedToTop();
    tree->ExpandSelected();

    ASSERT_TRUE(WaitListed(*tree, folder));
    // The parent's listing is the one that inserts rows above zz, so it must be in before the
    // position is checked.
    ASSERT_TRUE(WaitListed(*tree, folder.parent()));
    ASSERT_EQ(folder.row(), 42) << "the listing added the folders before it";
    EXPECT_EQ(tree->indexAt(QPoint(1, 1)), QModelIndex(folder));
}

TEST_F(ShellTreeTest, FollowsFoldersMadeAndRemovedOnDisk)
{
    auto tree = MakeTree();
    tree->SetPath(root_ + "/a/b");
    const QPersistentModelIndex a = Selected(*tree).parent();
    // The first listing must be complete before the disk changes. Otherwise it could pick up the
    // changes by itself and the test would not show that the tree follows the disk.
    ASSERT_TRUE(WaitListed(*tree, a));

    fs::create_directory(root_ + "/a/new");
    fs::remove(root_ + "/a/b2");
    const std::vector<std::string> expected{root_ + "/a/b", root_ + "/a/new"};
    // Waits for the whole result, since the new folder and the removed one may reach the tree in
    // separate steps.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ChildPaths(*tree, a) == expected; }, kPatience));
    EXPECT_EQ(tree->SelectedPath(), root_ + "/a/b");
}

TEST_F(ShellTreeTest, ListsABigFolderOutsideTheWindowsThread)
{
    // Removing ten thousand folders from some disks takes half a minute;
    // memory is quicker where the system offers it.
    QTemporaryDir memory(fs::is_directory("/dev/shm") ? "/dev/shm/dirspan-tree-XXXXXX" : "");
    ASSERT_TRUE(memory.isValid());
    const std::string big = memory.path().toStdString();
    for (int i = 0; i < 10000; ++i)
        fs::create_directory(big + "/" + std::to_string(i));
    auto tree = MakeTree();
    tree->SetPath(big);
    const QPersistentModelIndex folder = Selected(*tree);

    tree->ExpandSelected();
    // The listing is under way elsewhere: expanding returned without it.
    EXPECT_FALSE(tree->ShellModel()->IsListed(folder));
    // Nothing has run the event loop since the expand, so no row can have come in by way of it.
    EXPECT_EQ(tree->model()->rowCount(folder), 0);

    ASSERT_TRUE(WaitListed(*tree, folder));
    EXPECT_EQ(tree->model()->rowCount(folder), 10000);
    // The names run from 0 to 9999, so the last of the 10000 rows carries the highest number.
    EXPECT_EQ(tree->model()->index(9999, 0, folder).data().toString(), "9999");
}

TEST_F(ShellTreeTest, FolderRowsStandAsTallAsTheStyleLaysThemOut)
{
    // Folder rows are placed without laying out each name: every one-line
    // name must still get the height the style gives it, a name of two lines
    // its own, and a long name must still count as cut.
    struct Case {
        const char *label;
        std::string name;
        bool taller;
    };
    const std::vector<Case> cases = {
        {"plain", "plain", false},
        {"long", std::string(250, 'w'), false},
        {"not UTF-8", "y\xff", false},
        {"descenders", "gjpqy", false},
        {"two lines", "first\nsecond", true},
    };
    for (const Case &c : cases)
        fs::create_directories(root_ + "/rows/" + c.name);
    auto tree = MakeTree();
    tree->SetPath(root_ + "/rows");
    const QPersistentModelIndex rows = Selected(*tree);
    tree->ExpandSelected();
    ASSERT_TRUE(WaitListed(*tree, rows));
    // Measured in a pass of its own, because the other rows are compared with it and it must be
    // known before the first comparison.
    int plainHeight = 0;
    for (int row = 0; row < tree->model()->rowCount(rows); ++row) {
        const QModelIndex index = tree->model()->index(row, 0, rows);
        if (tree->ShellModel()->PathOf(index) == root_ + "/rows/plain") {
            tree->scrollTo(index);
            plainHeight = tree->visualRect(index).height();
        }
    }
    // Also fails when the plain row was not found, as the height is then still 0 and the
    // comparisons below would mean nothing.
    EXPECT_GE(plainHeight, QFontMetrics(tree->font()).height()) << "a row has room for its name";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QModelIndex index;
        // Rows are found by path, not by caption, as the caption of the name that is not UTF-8
        // does not keep its bytes.
        for (int row = 0; row < tree->model()->rowCount(rows); ++row)
            if (tree->ShellModel()->PathOf(tree->model()->index(row, 0, rows)) == root_ + "/rows/" + c.name)
                index = tree->model()->index(row, 0, rows);
        ASSERT_TRUE(index.isValid());
        // Brings the row into view, so its height is taken where the row is really shown.
        tree->scrollTo(index);
        const int height = tree->visualRect(index).height();
        if (c.taller)
            EXPECT_GT(height, plainHeight);
        else
            EXPECT_EQ(height, plainHeight);
    }
    // Starts invalid, so NameCut gets a real row just when the search by path succeeds.
    QModelIndex longName;
    for (int row = 0; row < tree->model()->rowCount(rows); ++row)
        if (tree->ShellModel()->PathOf(tree->model()->index(row, 0, rows)) == root_ + "/rows/" + std::string(250, 'w'))
            longName = tree->model()->index(row, 0, rows);
    tree->scrollTo(longName);
    EXPECT_TRUE(tree->NameCut(longName)) << "a name far wider than the pane is cut";
    EXPECT_FALSE(tree->NameCut(rows)) << "the short name of the folder above is whole";
}

TEST_F(ShellTreeTest, ABigListingIsMergedASliceAtATimeAndAroundAFolderLookedUpMeanwhile)
{
    // Making every node of a big folder at once held the window: the names
    // go in a slice per turn of the event loop, and a folder that a path
    // lookup adds in between is neither lost nor doubled.
    QTemporaryDir memory(fs::is_directory("/dev/shm") ? "/dev/shm/dirspan-tree-XXXXXX" : "");
    ASSERT_TRUE(memory.isValid());
    const std::string big = memory.path().toStdString();
    // Three full slices and seven names more, so the merge cannot be done in one step whatever the
    // size of a slice.
    const int names = 3 * static_cast<int>(TShellTreeModel::kListingSlice) + 7;
    char name[16];
    for (int i = 0; i < names; ++i) {
        // Padded to six digits, so the tree's order is the order of the numbers and row i must
        // hold name i. The name takes seven characters and the closing null, well within the
        // buffer of 16.
        std::snprintf(name, sizeof name, "n%06d", i);
        fs::create_directory(big + "/" + name);
    }
    auto tree = MakeTree();
    tree->SetPath(big);
    const QPersistentModelIndex folder = Selected(*tree);

    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    // A timer with interval 0 fires when the event loop comes round, so the counter shows whether
    // the loop ran between two insertions.
    ticker.start(0);
    std::vector<int> turnOfInsert;
    bool lookedUp = false;
    QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex &parent, int, int) {
        // Rows added under other nodes say nothing about how this folder is merged.
        if (parent != folder)
            return;
        turnOfInsert.push_back(turns);
        if (!lookedUp) {
            // A folder near the end, not merged yet, looked up by its path.
            lookedUp = true;
            // Put off to the event loop, because SetPath may itself add rows and must not do so
            // while the model is still announcing these.
            QTimer::singleShot(0, [&] {
                char late[16];
                // With the count at names, this is the last folder but one, so it should still be
                // waiting in a later slice when the lookup runs.
                std::snprintf(late, sizeof late, "n%06d", names - 2);
                tree->SetPath(big + "/" + late);
            });
        }
    });
    tree->ExpandSelected();
    ASSERT_TRUE(WaitListed(*tree, folder));

    ASSERT_GE(turnOfInsert.size(), 3u);
    // Compares the first and last insertions: a merge done in a single turn would give both the
    // same number.
    EXPECT_GT(turnOfInsert.back(), turnOfInsert.front()) << "the event loop turned between slices";
    // A folder added by the lookup and again by its slice would make one row too many; one dropped
    // on the way, one too few.
    ASSERT_EQ(tree->model()->rowCount(folder), names) << "nothing lost, nothing doubled";
    for (int row = 0; row < names; ++row) {
        std::snprintf(name, sizeof name, "n%06d", row);
        // Asserts rather than expects, so one row out of place does not bring a failure for each
        // row after it.
        ASSERT_EQ(tree->model()->index(row, 0, folder).data().toString().toStdString(), name) << row;
    }
    std::snprintf(name, sizeof name, "n%06d", names - 2);
    // The lookup's selection must still stand after the remaining slices have been merged around
    // it.
    EXPECT_EQ(tree->SelectedPath(), big + "/" + name);
}

} // namespace
