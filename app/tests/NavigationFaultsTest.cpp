// Faults found by trying the window: relative start-up folders, folders named
// "*...", a shown folder that vanished, size texts wider than the arrow
// column, a desktop without a file manager; and the hints and drops that
// were missing.
#include "MainWindowFixture.h"

#include "BarHint.h"
#include "FolderPath.h"

#include <QDropEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QToolButton>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Works in another current folder for its own lifetime.
class CurrentFolder {
public:
    // before_ is read in the initialiser, ahead of the change made in the body, so it holds the
    // folder to return to.
    explicit CurrentFolder(const std::string &folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(before_); }
    // A copy would put the earlier folder back a second time at its own end, so copying and
    // assigning are both ruled out.
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    fs::path before_;
};

// Numbers written as in the United States, whatever the machine's locale.
class EnglishNumbers {
public:
    // A default-constructed QLocale equals the current default, so before_, built ahead of this
    // body, already holds the earlier one when the default is replaced.
    EnglishNumbers() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishNumbers() { QLocale::setDefault(before_); }
    EnglishNumbers(const EnglishNumbers &) = delete;
    EnglishNumbers &operator=(const EnglishNumbers &) = delete;

private:
    QLocale before_;
};

using NavigationFaultsTest = MainWindowTest;

// Each row gives a name, its absolute form and the parent of that form. "//a//b/./c/../d" loses
// its doubled slashes and ".", and "c/.." cancels out, leaving "/a/b/d" with parent "/a/b". A star
// or bytes that are not valid UTF-8 must come through unchanged, and an empty name stays empty
// instead of becoming the current folder.
TEST(FolderPath, AbsoluteAndParent)
{
    const std::string here = fs::current_path().native();
    const struct {
        std::string given, absolute, parent;
    } cases[] = {
        {"", "", ""},
        {"/", "/", ""},
        {"/a/b", "/a/b", "/a"},
        {"/a", "/a", "/"},
        {"/a/b/", "/a/b", "/a"},
        {"//a//b/./c/../d", "/a/b/d", "/a/b"},
        {"/a/..", "/", ""},
        {"t2", here + "/t2", here},
        {".", here, fs::path(here).parent_path().native()},
        {"*star/sub", here + "/*star/sub", here + "/*star"},
        {"a\xFF\xFE", here + "/a\xFF\xFE", here},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(AbsoluteFolderPath(c.given), c.absolute);
        // The parent is asked of the expected absolute path, not of the result above, so one wrong
        // answer does not spoil the other check. "/a" has the parent "/", while "/" itself has
        // none, which is told by an empty string.
        EXPECT_EQ(ParentFolderPath(c.absolute), c.parent);
    }
    EXPECT_EQ(ParentFolderPath("relative"), "") << "no parent for what is not absolute";
}

// Shares of 1% and more are expected with one decimal and smaller ones with two: 37 of 10,000
// gives 0.37%. A size that is not zero must not read as 0.00%, so 4 of 100,000, which is 0.004%,
// becomes "less than 0.01%".
TEST(BarHint, ExactSizeShareAndChange)
{
    EnglishNumbers english;
    const struct {
        Size size, total;
        // Empty means there is no earlier count, and the hint then has no line about a change.
        // Zero is a real earlier count: against it, 1,288,490,189 bytes are a growth of 1.20 Gb.
        // The change can also be negative: 100 after 1124 is -1024 bytes, or -1.00 Kb.
        std::optional<Size> last;
        const char *hint;
    } cases[] = {
        {3000, 3130, {}, "3,000 bytes\n95.8% of the total"},
        {1, 4, {}, "1 byte\n25.0% of the total"},
        {0, 0, {}, "0 bytes"}, // nothing to take a share of
        {0, 10, {}, "0 bytes\n0.00% of the total"},
        {37, 10000, {}, "37 bytes\n0.37% of the total"},
        {4, 100000, {}, "4 bytes\nless than 0.01% of the total"},
        {1288490189, 1288490189, 0, "1,288,490,189 bytes\n100.0% of the total\n+1.20 Gb since the last count"},
        {100, 200, 1124, "100 bytes\n50.0% of the total\n-1.00 Kb since the last count"},
        {100, 200, 100, "100 bytes\n50.0% of the total\nUnchanged since the last count"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BarHint(c.size, c.total, c.last).toStdString(), c.hint);
}

TEST_F(NavigationFaultsTest, RelativeStartUpFolderBecomesAbsolute)
{
    // Three spellings of the same folder, each resolved from the fixture's top folder, must lead
    // to one and the same absolute path.
    for (const char *given : {"data", "./data/", "data/big/.."}) {
        SCOPED_TRACE(given);
        // The list of opened addresses outlives a turn of the loop, and the last check compares it
        // whole.
        opened.clear();
        // Set before the window opens, since the relative name is resolved against it, and undone
        // only after the window is destroyed.
        CurrentFolder inside(tree.Root());
        auto w = Open({given});
        EXPECT_EQ(w->WorkingPath, root);
        ASSERT_TRUE(WaitFor([&] { return w->BarGraph1->Title().size() == 3; }));
        w->BarGraph1->LayoutBars();
        EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), root);
        EXPECT_EQ(w->ShellTreeView1->SelectedPath(), root) << "the tree follows the folder";
        QTest::mouseClick(w->tbtnExplore, Qt::LeftButton);
        PressBar(BarNamed(*w, "files"), Qt::LeftButton);
        const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(root));
        // One entry comes from the Explore button and one from the loose files' bar; both must
        // hand over the absolute folder.
        EXPECT_EQ(opened, (std::vector<QUrl>{folder, folder}));
    }
}

TEST_F(NavigationFaultsTest, FolderNamedWithAStar)
{
    tree.File("data/*star/sub/f", 500);
    tree.File("data/*star/l.txt", 5);
    const std::string star = tree.Path("data/*star");
    // The window starts inside data, so "*star" alone names the folder made above.
    CurrentFolder inside(root);

    // Started on it by a relative name: the subfolder's bar descends, the
    // loose files' bar opens the folder.
    auto w = Open({"*star"});
    EXPECT_EQ(w->WorkingPath, star);
    ASSERT_TRUE(WaitFor([&] { return w->BarGraph1->Title().size() == 3; }));
    w->BarGraph1->LayoutBars();
    PressBar(BarNamed(*w, "files"), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(star))});
    // The loose files' bar carries its folder's path with a "*" in front, which here precedes an
    // absolute path that has a star of its own further on.
    EXPECT_EQ(BarNamed(*w, "files")->StringData(), "*" + star);
    PressBar(BarNamed(*w, "sub"), Qt::LeftButton);
    EXPECT_EQ(w->WorkingPath, star + "/sub");
    EXPECT_EQ(w->History, std::vector<std::string>{star});

    // Even a working path that begins with "*" (relative, as the window once
    // kept them): its subfolders' bars still descend.
    RunOn(*w, "*star");
    // This bar's path is "*star/sub", which begins with the same character as the mark of a loose
    // files' bar. Telling the two apart by that first character alone would open the file manager
    // here instead of descending.
    PressBar(BarNamed(*w, "sub"), Qt::LeftButton);
    EXPECT_EQ(w->WorkingPath, "*star/sub");
    EXPECT_EQ(opened.size(), 1u) << "a subfolder's bar opened the file manager";
    EXPECT_TRUE(reports.empty());
}

// The folder is counted once while it exists, then removed behind the window's back. Refresh must
// replace the old bars with a message, yet keep the working path on the missing folder.
TEST_F(NavigationFaultsTest, RefreshOnAVanishedFolderSaysItIsGone)
{
    auto w = Open();
    const std::string big = tree.Path("data/big");
    RunOn(*w, big);
    ASSERT_EQ(w->BarGraph1->Bars().Count(), 1);
    fs::remove_all(big);
    QTest::mouseClick(w->tbtnRefresh, Qt::LeftButton);
    EXPECT_EQ(Lines(w->BarGraph1->Title()), (std::vector<std::string>{big, "This folder no longer exists"}));
    EXPECT_EQ(w->BarGraph1->Bars().Count(), 0);
    EXPECT_EQ(w->WorkingPath, big);
    ExpectIdle(*w);
    EXPECT_TRUE(reports.empty());
}

// Size texts wider than 100 pixels move the arrow column right, so that no
// label starts left of its bar; the arrows still stand in one column.
TEST_F(NavigationFaultsTest, WideSizeTextsMoveTheArrowColumn)
{
    tree.File("data/thousand/f", 1000); // "1000.00 Bytes", the widest size text
    // The small font is the ordinary case; the large one must push the widest text past 100
    // pixels.
    for (int pixels : {12, 30}) {
        SCOPED_TRACE(pixels);
        auto w = Open();
        QFont font("Arial");
        font.setPixelSize(pixels);
        w->BarGraph1->SetFont(font);
        RunOn(*w, root);
        // The texts measured below must be in the font the bars were laid out with, or the widths
        // would not match their offsets.
        w->BarGraph1->SetCanvasFont(font);
        std::vector<int> leadWidths;
        // Measures each label from its start through the arrow (0xBB) and the three characters
        // after it: with the arrow at index 13, the first 17 characters.
        for (TBar *bar : w->BarGraph1->Bars())
            leadWidths.push_back(w->BarGraph1->CanvasTextWidth(
                bar->BarLabel().left(bar->BarLabel().indexOf(QChar(0xBB)) + 4)));
        const int column = std::max(100, *std::max_element(leadWidths.begin(), leadWidths.end()));
        // Without this the large font might stay within 100 pixels and the test would pass without
        // trying a moved column.
        if (pixels == 30) {
            EXPECT_GT(column, 100);
        }
        for (int i = 0; i < w->BarGraph1->Bars().Count(); ++i) {
            TBar *bar = w->BarGraph1->Bars().Items(i);
            SCOPED_TRACE(bar->BarLabel().toStdString());
            // Each label is shifted by what its lead lacks to the column. With leads of 80 and 130
            // pixels the column is 130 and the offsets are 50 and 0.
            EXPECT_EQ(bar->XOffset(), column - leadWidths[static_cast<std::size_t>(i)]);
            EXPECT_GE(bar->XOffset(), 0);
        }
    }
}

TEST_F(NavigationFaultsTest, BarHintsTellExactSizesAndTheChangeAfterRefresh)
{
    EnglishNumbers english;
    auto w = Open();
    RunOn(*w, root);
    EXPECT_EQ(BarNamed(*w, "big")->Hint().toStdString(), "3,000 bytes\n95.8% of the total");
    EXPECT_EQ(BarNamed(*w, "files")->Hint().toStdString(), "30 bytes\n0.96% of the total");
    EXPECT_EQ(BarNamed(*w, "big")->ToolTip(), BarNamed(*w, "big")->Hint());

    // The file lies two levels down, so the growth shows only if big is counted with everything
    // beneath it.
    tree.File("data/big/deep/more.bin", 1024 * 1024);
    QTest::mouseClick(w->tbtnRefresh, Qt::LeftButton);
    w->BarGraph1->LayoutBars();
    // 3,000 + 1,048,576 bytes out of a total of 1,051,706 is 99.99%, which one decimal rounds to
    // 100.0%.
    EXPECT_EQ(BarNamed(*w, "big")->Hint().toStdString(),
              "1,051,576 bytes\n100.0% of the total\n+1.00 Mb since the last count");
    // 100 of 1,051,706 bytes is about 0.0095%. That rounds to 0.01%, so it is not given as "less
    // than".
    EXPECT_EQ(BarNamed(*w, "small")->Hint().toStdString(),
              "100 bytes\n0.01% of the total\nUnchanged since the last count");

    // Only a Refresh compares; going elsewhere and back does not.
    RunOn(*w, tree.Path("data/big"));
    RunOn(*w, root);
    EXPECT_EQ(BarNamed(*w, "big")->Hint().toStdString(), "1,051,576 bytes\n100.0% of the total");
}

TEST_F(NavigationFaultsTest, WithoutAFileManagerExploreSaysSo)
{
    auto w = Open();
    RunOn(*w, root);
    // Stands in for a desktop where opening a folder fails: the opener answers false for every
    // address.
    ScopedUrlOpener nothingOpensFolders([](const QUrl &) { return false; });
    for (const bool onBar : {false, true}) {
        if (!onBar)
            QTest::mouseClick(w->tbtnExplore, Qt::LeftButton);
        else
            PressBar(BarNamed(*w, "files"), Qt::LeftButton);
        auto *message = w->findChild<QMessageBox *>("NoFileManagerMessage");
        ASSERT_NE(message, nullptr);
        // The click has returned while the box is still showing, so the message must not block its
        // caller.
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->text(), "There is no application to open folders with.");
        EXPECT_EQ(message->informativeText().toStdString(), root);
        message->close();
        // Deferred deletions wait for the event loop, so they are carried out here by hand.
        // Otherwise the closed box could still be found, and the second turn might check the old
        // message instead of a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w->findChild<QMessageBox *>("NoFileManagerMessage"), nullptr);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(NavigationFaultsTest, DroppedFolderIsAnalysedAndPushed)
{
    auto w = Open();
    RunOn(*w, root);
    // Plays a whole drag onto the window and tells whether it was taken. As with a real drag, the
    // drop is sent only if the entering was accepted.
    auto drop = [&](const std::vector<std::string> &paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string &path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &dropped);
        return dropped.isAccepted();
    };
    // A file is refused; a folder after it is taken.
    EXPECT_FALSE(drop({tree.Path("data/loose1.txt")}));
    EXPECT_EQ(w->WorkingPath, root);
    EXPECT_TRUE(drop({tree.Path("data/loose1.txt"), tree.Path("data/small/")}));
    // The dropped path ended in a slash; the working path must not.
    EXPECT_EQ(w->WorkingPath, tree.Path("data/small"));
    EXPECT_EQ(w->History, std::vector<std::string>{root});
    EXPECT_TRUE(w->tbtnBack->isEnabled());
    EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), tree.Path("data/small"));

    // During a run nothing is taken.
    bool refused = false;
    // The hook runs in the middle of a count. Since refused starts as false, the test also fails
    // if the hook is never called.
    w->OnBeforeSubfolder = [&](std::size_t) { refused = !drop({tree.Path("data/big")}); };
    RunOn(*w, root);
    EXPECT_TRUE(refused);
    EXPECT_EQ(w->WorkingPath, root);
    ExpectIdle(*w);
}

} // namespace
