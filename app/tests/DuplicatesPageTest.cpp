// The Duplicates page as a user drives it: the search from its button, the
// folders by what their extra copies take, the copy kept chosen by a check,
// and a trash and Undo round trip of the copies.
#include "MainWindowFixture.h"

#include "DuplicatesPage.h"
#include "FileBytes.h"
#include "FolderActions.h"
#include "WalkThreads.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Drives the Duplicates page through its buttons and rows on real files in a temporary tree, then
// checks the page's text, the bars and the files on disk. The constructor lays down two sets of
// equal files with different modification times, and OpenAndSearch counts the bars, turns to the
// page and searches, so most tests begin with a finished result. Folders and Copies turn the two
// row models into lines of text that a single comparison can check. The window is local to each
// test while the recorded questions belong to the fixture, so they outlive the page that writes to
// them.
class DuplicatesPageTest : public MainWindowTest {
protected:
    DuplicatesPageTest()
    {
        tree.Folder("home/.local/share");
        // The same 5000 bytes three times, at times 1000, 2000 and 3000: the copy in photos/ is
        // the oldest and so the one kept at first. One name differs, so matching by name would not
        // find all three.
        Write("data/photos/p.jpg", std::string(5000, 'p'), 1000);
        Write("data/small/p copy.jpg", std::string(5000, 'p'), 2000);
        Write("data/big/p.jpg", std::string(5000, 'p'), 3000);
        Write("data/small/x.txt", std::string(700, 'x'), 1000);
        Write("data/x.txt", std::string(700, 'x'), 2000);
    }

    void Write(const std::string &relative, const std::string &bytes, time_t modified)
    {
        WriteBytes(tree.Path(relative), bytes, modified);
    }

    std::unique_ptr<TfrmDirspan> OpenAndSearch()
    {
        auto w = Open();
        // Home and data folder point into the test's tree before any button is pressed, so that
        // what a test trashes stays in there.
        w->Actions->Places.Home = tree.Path("home");
        w->Actions->Places.DataHome = tree.Path("home/.local/share");
        RunOn(*w, root);
        TDuplicatesPage &page = *w->DuplicatesPage;
        // Every question is answered yes and recorded, so a test goes on without a dialog and can
        // check the wording afterwards.
        page.Confirm = [this](const QString &question, const QString &detail) {
            asked.push_back(question.toStdString());
            details.push_back(detail.toStdString());
            return true;
        };
        w->FilesPage->Pages->setCurrentWidget(page.Page);
        QTest::mouseClick(page.btnFindDuplicates, Qt::LeftButton);
        RunDeferredDeletes();
        return w;
    }

    // The folder tree's rows, depth first: "name reclaimable".
    static std::vector<std::string> Folders(const TDuplicatesPage &page)
    {
        std::vector<std::string> rows;
        // A lambda cannot name itself, so the recursion goes through a std::function captured by
        // reference. Child rows hang below the index of the name column, which is why name is
        // passed on and not bytes.
        std::function<void(const QModelIndex &, int)> visit = [&](const QModelIndex &parent, int depth) {
            for (int row = 0; row < page.FolderRows->rowCount(parent); ++row) {
                const QModelIndex name = page.FolderRows->index(row, TDuplicatesPage::FolderName, parent);
                const QModelIndex bytes = page.FolderRows->index(row, TDuplicatesPage::FolderBytes, parent);
                rows.push_back(std::string(depth * 2, ' ') + name.data().toString().toStdString() + " " +
                               bytes.data().toString().toStdString());
                visit(name, depth + 1);
            }
        };
        visit({}, 0);
        return rows;
    }

    // The copies listed, group by group: the checked one marked with "*".
    static std::vector<std::string> Copies(const TDuplicatesPage &page)
    {
        std::vector<std::string> copies;
        for (int g = 0; g < page.GroupRows->rowCount(); ++g) {
            QStandardItem *group = page.GroupRows->item(g);
            for (int c = 0; c < group->rowCount(); ++c)
                copies.push_back((group->child(c)->checkState() == Qt::Checked ? "*" : "") +
                                 group->child(c)->text().toStdString());
            // The closing mark shows where a group ends, so copies that slipped from one group
            // into the next would fail the comparison.
            copies.push_back("--");
        }
        return copies;
    }

    // Confirm fills both together: details[i] belongs to the question asked[i].
    std::vector<std::string> asked, details;
};

TEST_F(DuplicatesPageTest, TheFoldersShowWhatTheirExtraCopiesTakeTheOldestKept)
{
    auto w = OpenAndSearch();
    const TDuplicatesPage &page = *w->DuplicatesPage;
    EXPECT_EQ(page.Result().Groups.size(), 2u);
    // Two photos and one x.txt are extra: 5000 + 5000 + 700 = 10700 bytes, divided by 1024 10.45
    // Kb, and one photo is 4.88 Kb. photos/ has no extra copy and so no row; the extra x.txt lies
    // in the top folder itself and counts in the top row alone.
    EXPECT_EQ(Folders(page), (std::vector<std::string>{root + " 10.45 Kb", "  big 4.88 Kb", "  small 4.88 Kb"}));
    EXPECT_EQ(Copies(page), (std::vector<std::string>{"*photos/p.jpg", "small/p copy.jpg", "big/p.jpg", "--",
                                                       "*small/x.txt", "x.txt", "--"}));
    EXPECT_NE(page.lblDuplicates->text().indexOf("Groups of copies: 2,"), -1) << page.lblDuplicates->text().toStdString();
}

TEST_F(DuplicatesPageTest, EachBarsHintSaysTheExtraCopiesBelowIt)
{
    auto w = OpenAndSearch();
    const auto hintOf = [&](const std::string &suffix) {
        const TBar *bar = BarNamed(*w, suffix);
        EXPECT_NE(bar, nullptr) << suffix;
        // EXPECT_NE does not end the test, so a missing bar must give an empty hint here instead
        // of being dereferenced.
        return bar ? w->BarGraph1->HintMaker()(*bar).toStdString() : std::string();
    };
    EXPECT_NE(hintOf("big").find("1 duplicates, 4.88 Kb reclaimable"), std::string::npos) << hintOf("big");
    EXPECT_EQ(hintOf("photos").find("duplicates"), std::string::npos) << "the copy kept is no extra one";
    // Of the three extra copies only x.txt lies directly in the folder searched; those in big/ and
    // small/ belong to their own bars.
    EXPECT_NE(hintOf("files").find("1 duplicates,"), std::string::npos) << hintOf("files");
}

TEST_F(DuplicatesPageTest, CheckingAnotherCopyKeepsItAndMovesTheFiguresWithIt)
{
    auto w = OpenAndSearch();
    TDuplicatesPage &page = *w->DuplicatesPage;
    // The photo in big/ stays: the one in photos/ becomes the extra copy.
    page.GroupRows->item(0)->child(2)->setCheckState(Qt::Checked);
    QCoreApplication::processEvents();
    // The total stays at 10.45 Kb because the copies of a group have the same size; only the
    // folder that holds the extra one changes, from big/ to photos/.
    EXPECT_EQ(Folders(page), (std::vector<std::string>{root + " 10.45 Kb", "  photos 4.88 Kb", "  small 4.88 Kb"}));
    EXPECT_EQ(Copies(page), (std::vector<std::string>{"photos/p.jpg", "small/p copy.jpg", "*big/p.jpg", "--",
                                                       "*small/x.txt", "x.txt", "--"}));
    // Choosing a folder lists only the groups with an extra copy there.
    page.ShowFolder("photos");
    EXPECT_EQ(Copies(page), (std::vector<std::string>{"photos/p.jpg", "small/p copy.jpg", "*big/p.jpg", "--"}));
}

TEST_F(DuplicatesPageTest, TrashingTheExtraCopiesAndUndoingItRoundTrips)
{
    auto w = OpenAndSearch();
    TDuplicatesPage &page = *w->DuplicatesPage;
    QTest::mouseClick(page.btnTrashCopies, Qt::LeftButton);
    RunDeferredDeletes();
    // Exactly one question also shows that the search asked nothing. It is an ASSERT because the
    // next lines index into both lists.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("to the trash"), std::string::npos) << asked[0];
    EXPECT_NE(details[0].find("Extra copies: 3,"), std::string::npos) << details[0];
    for (const char *gone : {"data/small/p copy.jpg", "data/big/p.jpg", "data/x.txt"})
        EXPECT_FALSE(Exists(tree.Path(gone))) << gone;
    for (const char *kept : {"data/photos/p.jpg", "data/small/x.txt"})
        EXPECT_TRUE(Exists(tree.Path(kept))) << kept;
    // Each group is down to the copy it kept, and a single file is no group.
    EXPECT_TRUE(page.Result().Groups.empty());
    // Qt calls a widget visible only if its parents are too, so this relies on OpenAndSearch
    // having made the page the current tab.
    EXPECT_TRUE(page.btnUndoTrash->isVisible());
    // The bars were counted again without them: big/ held only the copy
    // and a file of the fixture's.
    ASSERT_NE(BarNamed(*w, "big"), nullptr);
    EXPECT_EQ(BarNamed(*w, "big")->Value(), 3000);

    QTest::mouseClick(page.btnUndoTrash, Qt::LeftButton);
    RunDeferredDeletes();
    for (const char *back : {"data/small/p copy.jpg", "data/big/p.jpg", "data/x.txt"})
        EXPECT_TRUE(Exists(tree.Path(back))) << back;
    EXPECT_EQ(page.Result().Groups.size(), 2u);
    EXPECT_FALSE(page.btnUndoTrash->isVisible());
    ExpectIdle(*w);
}

TEST_F(DuplicatesPageTest, WithoutAThreadToActOnNothingIsDone)
{
    auto w = OpenAndSearch();
    TDuplicatesPage &page = *w->DuplicatesPage;
    // Throws what std::thread itself throws when the system has no thread to give. It is set only
    // after the search, which starts its readers through the same factory.
    page.ThreadFactory = [](std::function<void()>) -> std::thread {
        throw std::system_error(EAGAIN, std::generic_category());
    };
    QTest::mouseClick(page.btnLinkCopies, Qt::LeftButton);
    RunDeferredDeletes();
    EXPECT_NE(page.lblDuplicates->text().indexOf("Nothing was done"), -1) << page.lblDuplicates->text().toStdString();
    EXPECT_TRUE(Exists(tree.Path("data/big/p.jpg")));
    struct stat a {}, b {};
    ::stat(tree.Path("data/big/p.jpg").c_str(), &a);
    ::stat(tree.Path("data/photos/p.jpg").c_str(), &b);
    // Hard links to one file share an inode number, so different numbers prove that the copies
    // were not linked. Both structs start zeroed: if both stat calls failed, the numbers would be
    // equal and the check would fail.
    EXPECT_NE(a.st_ino, b.st_ino);
    EXPECT_EQ(page.Result().Groups.size(), 2u);
    ExpectIdle(*w);
}

TEST_F(DuplicatesPageTest, ACopyThatChangesWhileReadIsLeftOutAndNamed)
{
    // OpenAndSearch is no use here, since the factory has to be in place before the search starts.
    auto w = Open();
    RunOn(*w, root);
    TDuplicatesPage &page = *w->DuplicatesPage;
    // The whole files are read by the second set of readers: the copy in
    // big/ changes just before, to other bytes of the same size.
    const unsigned perPass = DefaultWalkThreads(root);
    unsigned started = 0;
    page.ThreadFactory = [&](std::function<void()> body) {
        // With 4 readers in a pass, the fifth start is the first of the second pass. The write is
        // finished before that thread exists, and the equal size means that size alone cannot give
        // the change away.
        if (++started == perPass + 1)
            Write("data/big/p.jpg", std::string(5000, 'q'), 4000);
        return std::thread(std::move(body));
    };
    w->FilesPage->Pages->setCurrentWidget(page.Page);
    QTest::mouseClick(page.btnFindDuplicates, Qt::LeftButton);
    RunDeferredDeletes();
    // The two photos left still make a group; only the changed copy drops out.
    EXPECT_EQ(Copies(page), (std::vector<std::string>{"*photos/p.jpg", "small/p copy.jpg", "--", "*small/x.txt",
                                                       "x.txt", "--"}));
    EXPECT_NE(page.lblDuplicates->text().indexOf("could not be read or changed while they were: 1 files"), -1)
        << page.lblDuplicates->text().toStdString();
    EXPECT_EQ(page.lblDuplicates->toolTip(), "big/p.jpg: changed");
}

TEST_F(DuplicatesPageTest, ASavedScanHasNoContentsToCompare)
{
    // The fixture's folder as a saved scan: names and sizes, no bytes.
    const std::string scan = tree.Path("scans/here.json");
    // Both files have 700 bytes, so by size alone they could be taken for copies.
    WriteBytes(scan, "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1796299200},\n"
                     "[{\"name\":\"/srv/data\"},{\"name\":\"x.txt\",\"asize\":700},"
                     "{\"name\":\"y.txt\",\"asize\":700}]]\n");
    auto w = Open({scan});
    // The scan may still be loading when Open returns; searching before it is there would test
    // another case.
    ASSERT_TRUE(WaitFor([&] { return w->Scan != nullptr; }));
    TDuplicatesPage &page = *w->DuplicatesPage;
    w->FilesPage->Pages->setCurrentWidget(page.Page);
    QTest::mouseClick(page.btnFindDuplicates, Qt::LeftButton);
    RunDeferredDeletes();
    EXPECT_NE(page.lblDuplicates->text().indexOf("A saved scan holds no contents"), -1)
        << page.lblDuplicates->text().toStdString();
    EXPECT_TRUE(page.Result().Groups.empty());
    EXPECT_FALSE(page.btnTrashCopies->isEnabled());
    ExpectIdle(*w);
}

TEST_F(DuplicatesPageTest, AnotherFolderMakesTheResultGo)
{
    auto w = OpenAndSearch();
    TDuplicatesPage &page = *w->DuplicatesPage;
    w->FilesPage->Pages->setCurrentIndex(0);
    // The rows name copies relative to the folder searched, so those found in data/ would be wrong
    // for data/small.
    RunOn(*w, tree.Path("data/small"));
    w->FilesPage->Pages->setCurrentWidget(page.Page);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.Result().Groups.empty());
    EXPECT_EQ(page.FolderRows->rowCount(), 0);
    EXPECT_FALSE(page.btnTrashCopies->isEnabled());
}

} // namespace
