// The window from the keyboard and with every mouse button: which folder each
// key or button leads to, what it does to the history, and what it does while
// a run is counting.
#include "MainWindowFixture.h"

#include "HelpCommands.h"
#include "SiteAddresses.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

class NavigationKeysTest : public MainWindowTest {
protected:
    // A window made active, since keys go to the active window only.
    std::unique_ptr<TfrmDirspan> OpenActive()
    {
        auto w = Open();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    // As the keyboard would: to the widget that has the focus.
    static void Press(TfrmDirspan &w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }

    static TBar *FocusedBar(const TfrmDirspan &w)
    {
        return w.BarGraph1->FocusedBar();
    }

    // Tab from the tree: the graph is the next stop.
    static void TabIntoTheGraph(TfrmDirspan &w)
    {
        w.ShellTreeView1->setFocus();
        Press(w, Qt::Key_Tab);
    }
};

struct KeyCase {
    const char *what;
    std::function<void(const TempTree &, TfrmDirspan &)> act;
    bool duringRun;                        // act before the second subfolder is measured
    const char *workingPath;               // relative to the fixture's root; "" for the fixture's root
    std::vector<std::string> history;      // the same
    bool cancelled;
    bool runs = true;                      // false: the title of the last run stays
};

TEST_F(NavigationKeysTest, KeysAndButtonsLeadWhereTheySay)
{
    using T = const TempTree;
    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](T &, TfrmDirspan &w) { Press(w, k, m); };
    };
    auto mouseOnBar = [](const char *name, Qt::MouseButton button) {
        return [name, button](T &, TfrmDirspan &w) { PressBar(BarNamed(w, name), button); };
    };
    auto onBar = [](std::vector<int> keys) {
        return [keys](T &, TfrmDirspan &w) {
            TabIntoTheGraph(w);
            ASSERT_NE(FocusedBar(w), nullptr) << "Tab from the tree does not reach the bars";
            for (int k : keys)
                Press(w, k);
        };
    };
    // The fixture's root holds data; the window starts on data with the
    // history {data/small}. Bars, largest first: big, small, 2 files, empty.
    const KeyCase cases[] = {
        {"Alt+Left goes back", key(Qt::Key_Left, Qt::AltModifier), false, "data/small", {}, false},
        {"Backspace goes back", key(Qt::Key_Backspace), false, "data/small", {}, false},
        {"the keyboard's Back key goes back", key(Qt::Key_Back), false, "data/small", {}, false},
        {"the mouse's Back button on a bar goes back", mouseOnBar("big", Qt::BackButton), false, "data/small", {},
         false},
        {"the mouse's Back button on the tree goes back",
         [](T &, TfrmDirspan &w) { QTest::mouseClick(w.ShellTreeView1->viewport(), Qt::BackButton); }, false,
         "data/small", {}, false},
        {"the mouse's Forward button on a bar does nothing", mouseOnBar("big", Qt::ForwardButton), false, "",
         {"data/small"}, false, false},
        {"the middle button on a bar does nothing", mouseOnBar("big", Qt::MiddleButton), false, "",
         {"data/small"}, false, false},
        {"Alt+Up goes to the parent folder", key(Qt::Key_Up, Qt::AltModifier), false, "..", {"data/small", ""},
         false},
        {"F5 counts again in place", key(Qt::Key_F5), false, "", {"data/small"}, false},
        {"Ctrl+R counts again in place", key(Qt::Key_R, Qt::ControlModifier), false, "", {"data/small"}, false},
        {"Enter on the first bar descends", onBar({Qt::Key_Return}), false, "data/big", {"data/small", ""}, false},
        {"Space on the first bar descends", onBar({Qt::Key_Space}), false, "data/big", {"data/small", ""}, false},
        {"Down, then Enter, takes the second bar", onBar({Qt::Key_Down, Qt::Key_Enter}), false, "data/small",
         {"data/small", ""}, false},
        {"End, Up, Home, End, then Enter, takes the last bar",
         onBar({Qt::Key_End, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_Return}), false, "data/empty",
         {"data/small", ""}, false},
        {"Enter on a folder of the tree analyses it",
         [](T &t, TfrmDirspan &w) {
             w.ShellTreeView1->SetPath(t.Path("data/big/deep"));
             w.ShellTreeView1->setFocus();
             Press(w, Qt::Key_Return);
         },
         false, "data/big/deep", {"data/small", ""}, false},
        {"Escape during a run cancels it", key(Qt::Key_Escape), true, "", {"data/small"}, true},
        {"Alt+Left during a run does nothing", key(Qt::Key_Left, Qt::AltModifier), true, "", {"data/small"}, false},
        {"F5 during a run does nothing", key(Qt::Key_F5), true, "", {"data/small"}, false},
        {"the mouse's Back button during a run does nothing",
         [](T &, TfrmDirspan &w) { QTest::mouseClick(w.ScrollBox1->viewport(), Qt::BackButton); }, true, "",
         {"data/small"}, false},
    };
    auto absolute = [&](const std::string &relative) {
        return relative.empty() ? root : relative == ".." ? tree.Root() : tree.Path(relative);
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = OpenActive();
        w->History = {tree.Path("data/small")};
        w->tbtnBack->setEnabled(true);
        RunOn(*w, root);
        ASSERT_EQ(w->BarGraph1->Bars().Count(), 4);
        w->BarGraph1->Title() = QStringList{"before"}; // a run writes it anew

        if (c.duringRun) {
            w->OnBeforeSubfolder = [&](std::size_t i) {
                if (i == 1)
                    c.act(tree, *w);
            };
            RunOn(*w, root);
            w->OnBeforeSubfolder = nullptr;
        } else {
            c.act(tree, *w);
        }
        QCoreApplication::processEvents();

        EXPECT_EQ(w->WorkingPath, absolute(c.workingPath));
        std::vector<std::string> history;
        for (const std::string &entry : c.history)
            history.push_back(absolute(entry));
        EXPECT_EQ(w->History, history);
        EXPECT_EQ(w->tbtnBack->isEnabled(), !history.empty());
        const QStringList title = w->BarGraph1->Title();
        EXPECT_EQ(title.first().toStdString(), c.runs ? absolute(c.workingPath) : "before");
        EXPECT_EQ(title.last() == "Cancelled", c.cancelled);
        ExpectIdle(*w);
        EXPECT_TRUE(reports.empty());
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(NavigationKeysTest, NothingAboveTheRootAndNothingToGoBackTo)
{
    auto w = OpenActive();
    w->WorkingPath = "/";
    w->BarGraph1->Title() = QStringList{"before"};
    Press(*w, Qt::Key_Up, Qt::AltModifier);
    Press(*w, Qt::Key_Backspace);
    EXPECT_EQ(w->WorkingPath, "/");
    EXPECT_TRUE(w->History.empty());
    EXPECT_EQ(Lines(w->BarGraph1->Title()), std::vector<std::string>{"before"}) << "a run was started";
}

// After a run started from a bar, the keyboard is on the first new bar,
// scrolled into view; Tab then leaves the graph in one step.
TEST_F(NavigationKeysTest, TheFocusStaysInTheGraphAcrossRuns)
{
    for (int i = 0; i < 30; ++i)
        tree.File("data/many/f" + std::to_string(i) + "/x", 100 + i);
    auto w = OpenActive();
    RunOn(*w, tree.Path("data/many"));
    TabIntoTheGraph(*w);
    ASSERT_NE(FocusedBar(*w), nullptr);
    EXPECT_EQ(FocusedBar(*w), w->BarGraph1->Bars().Items(0));

    // End scrolls the last bar into view; the label of the focused bar is
    // drawn bold and underlined, which shows in the picture.
    const QImage before = w->ScrollBox1->viewport()->grab().toImage();
    Press(*w, Qt::Key_End);
    TBar *last = w->BarGraph1->Bars().Items(w->BarGraph1->Bars().Count() - 1);
    EXPECT_EQ(FocusedBar(*w), last);
    const QRect seen = w->ScrollBox1->viewport()->rect();
    EXPECT_TRUE(seen.contains(QRect(w->BarGraph1->mapTo(w->ScrollBox1->viewport(), last->Bounds().topLeft()), last->Bounds().size())));
    EXPECT_NE(w->ScrollBox1->viewport()->grab().toImage(), before);

    // One stop for the whole graph: Tab goes on to the tool bar.
    Press(*w, Qt::Key_Tab);
    EXPECT_EQ(FocusedBar(*w), nullptr);
    // Back again with Shift+Tab, to the bar that had the focus.
    Press(*w, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedBar(*w), last);

    Press(*w, Qt::Key_Return);
    EXPECT_EQ(w->WorkingPath, tree.Path("data/many/f0"));
    w->BarGraph1->LayoutBars();
    ASSERT_EQ(w->BarGraph1->Bars().Count(), 1);
    EXPECT_EQ(FocusedBar(*w), w->BarGraph1->Bars().Items(0));

    // Back with the keyboard: on the bar of the folder it came from, the
    // smallest and last, scrolled into view.
    Press(*w, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(w->WorkingPath, tree.Path("data/many"));
    w->BarGraph1->LayoutBars();
    ASSERT_NE(FocusedBar(*w), nullptr);
    EXPECT_EQ(FocusedBar(*w)->StringData(), tree.Path("data/many/f0"));
    EXPECT_TRUE(seen.contains(QRect(w->BarGraph1->mapTo(w->ScrollBox1->viewport(), FocusedBar(*w)->Bounds().topLeft()),
                                    FocusedBar(*w)->Bounds().size())));

    // A run started from the tree gives the tree its focus back.
    w->ShellTreeView1->setFocus();
    Press(*w, Qt::Key_F5);
    EXPECT_EQ(QApplication::focusWidget(), w->ShellTreeView1);

    // The first item of the history menu, chosen on the focused Back
    // button, empties the history and disables Back: the keyboard is not
    // left with nowhere to be.
    w->History = {tree.Path("data/many/f1")};
    w->tbtnBack->setEnabled(true);
    w->tbtnBack->setFocus();
    emit w->pmnuHistory->aboutToShow();
    w->pmnuHistory->actions().at(0)->trigger();
    EXPECT_EQ(w->WorkingPath, tree.Path("data/many/f1"));
    EXPECT_FALSE(w->tbtnBack->isEnabled());
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isEnabled());
    EXPECT_EQ(focus->window(), w.get());
}

// A folder of more subfolders than come in the first slice of bars: after
// Back the keyboard is on the bar of the folder left all the same, though
// that bar, the smallest, comes in a later slice.
TEST_F(NavigationKeysTest, BackLandsOnTheBarLeftWhenItComesInALaterSlice)
{
    constexpr int kFolders = 2600;
    for (int i = 0; i < kFolders; ++i)
        tree.File("data/many/f" + std::to_string(i) + "/x", 100000 - i);
    auto w = OpenActive();
    RunOn(*w, tree.Path("data/many"));
    ASSERT_TRUE(WaitFor([&] { return w->BarGraph1->PendingBars() == 0; }));
    ASSERT_EQ(w->BarGraph1->Bars().Count(), kFolders);
    const std::string smallest = tree.Path("data/many/f" + std::to_string(kFolders - 1));
    TabIntoTheGraph(*w);
    Press(*w, Qt::Key_End);
    ASSERT_NE(FocusedBar(*w), nullptr);
    ASSERT_EQ(FocusedBar(*w)->StringData(), smallest);
    Press(*w, Qt::Key_Return);
    ASSERT_EQ(w->WorkingPath, smallest);

    // Back as its key gives it, with no event handled after it yet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(w->WorkingPath, tree.Path("data/many"));
    EXPECT_GT(w->BarGraph1->PendingBars(), 0u) << "all bars came at once: nothing of the slices is tried";
    ASSERT_TRUE(WaitFor([&] { return w->BarGraph1->PendingBars() == 0; }));
    w->BarGraph1->LayoutBars();
    ASSERT_NE(FocusedBar(*w), nullptr);
    EXPECT_EQ(FocusedBar(*w)->StringData(), smallest);
    const QRect seen = w->ScrollBox1->viewport()->rect();
    EXPECT_TRUE(seen.contains(QRect(w->BarGraph1->mapTo(w->ScrollBox1->viewport(), FocusedBar(*w)->Bounds().topLeft()),
                                    FocusedBar(*w)->Bounds().size())));
}

TEST_F(NavigationKeysTest, DropDownMenusOpenFromTheKeyboard)
{
    auto w = OpenActive();
    w->History = {root};
    w->tbtnBack->setEnabled(true);
    bool shown = false;
    QObject::connect(w->pmnuHistory, &QMenu::aboutToShow, [&] {
        shown = true;
        QTimer::singleShot(0, w->pmnuHistory, &QMenu::close);
    });
    w->tbtnBack->setFocus();
    Press(*w, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(w->WorkingPath.empty()) << "the menu only opens";
}

// The window watches every mouse button for Back; the logo still answers
// once per click (the web site when the build names one, else the box about
// the program), and the Back button on it does nothing.
TEST_F(NavigationKeysTest, TheLogoOpensTheSiteOncePerClick)
{
    auto w = Open();
    const bool site = !WebSiteUrl().isEmpty();
    QTest::mouseClick(w->Image1, Qt::LeftButton);
    EXPECT_EQ(opened.size(), site ? 1u : 0u);
    if (!site) {
        ASSERT_NE(w->Help->OpenBox(), nullptr);
        EXPECT_EQ(w->Help->OpenBox()->objectName(), "AboutDirspan");
        w->Help->OpenBox()->close();
        RunDeferredDeletes();
    }
    QTest::mouseClick(w->Image1, Qt::BackButton);
    RunDeferredDeletes();
    EXPECT_EQ(opened.size(), site ? 1u : 0u);
    EXPECT_EQ(w->Help->OpenBox(), nullptr);
}

TEST_F(NavigationKeysTest, ToolButtonsNameTheirKeysAndHintsShowAtOnce)
{
    auto w = Open();
    EXPECT_TRUE(w->tbtnBack->toolTip().contains("Alt+Left"));
    EXPECT_TRUE(w->tbtnRefresh->toolTip().contains("F5"));
    EXPECT_TRUE(w->tbtnExplore->toolTip().contains("Alt+E"));
    EXPECT_FALSE(w->tbtnFileFilter->toolTip().isEmpty());
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 0);
}

} // namespace
