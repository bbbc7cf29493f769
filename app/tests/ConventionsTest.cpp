// What any desktop program does: Forward after Back, the focus on the way
// back down, a location field, Ctrl+Q, a word about a folder argument that
// names none, and a view without empty folders.
#include "MainWindowFixture.h"

#include "LocationField.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Drives the main window with real key, mouse and menu events and checks the state they leave: the
// working path, the Back and Forward lists, the title and the bar with the focus. A test opens a
// window, most run it on the fixture's folder, then act and read the window's fields. Keys go to
// whichever widget has the focus, so tests that press keys need the active window OpenActive
// gives. Bars are laid out again after a step that may change them, before the next step or check
// relies on them.
class ConventionsTest : public MainWindowTest {
protected:
    std::unique_ptr<TfrmDirspan> OpenActive(std::vector<std::string> arguments = {})
    {
        auto w = Open(std::move(arguments));
        QApplication::setActiveWindow(w.get());
        // EXPECT and not ASSERT, because an ASSERT can only return from a function without a
        // value. Without an active window there is no focus widget, and Press would have nothing
        // to send its key to.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The receiver is looked up at each press, so in a sequence a key lands where the one
        // before it moved the focus. Some widget must have the focus already.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }

    static TBar *FocusedBar(const TfrmDirspan &w)
    {
        return w.BarGraph1->FocusedBar();
    }

    // A click on the bar whose label ends with `name`, laid out after.
    static void Descend(TfrmDirspan &w, const std::string &name)
    {
        TBar *bar = BarNamed(w, name);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(bar, nullptr) << name;
        PressBar(bar, Qt::LeftButton);
        w.BarGraph1->LayoutBars();
    }
};

// One row of the table below: an action on the shared start position and the whole state it must
// leave behind.
struct Case {
    const char *what;
    std::function<void(const TempTree &, TfrmDirspan &)> act;
    const char *workingPath;          // relative to the fixture's tree
    std::vector<std::string> history; // the same
    std::vector<std::string> forward; // the same, the next one last
    const char *focusedBar;           // the end of its label; nullptr: no bar has the focus
    bool runs = true;                 // false: the title of the last run stays
};

TEST_F(ConventionsTest, KeysAndButtonsLeadWhereTheySayAndTheFocusFollows)
{
    using T = const TempTree;
    auto keys = [](std::vector<std::pair<int, Qt::KeyboardModifiers>> presses) {
        // The presses are captured by value, since the returned function runs long after the call
        // to keys() has ended. The layout after each press gives the next key the bars of the
        // folder now shown.
        return [presses](T &, TfrmDirspan &w) {
            for (const auto &[key, modifiers] : presses) {
                Press(key, modifiers);
                w.BarGraph1->LayoutBars();
            }
        };
    };
    const auto alt = Qt::AltModifier;
    const auto none = Qt::NoModifier;
    auto mouse = [](std::vector<Qt::MouseButton> buttons) {
        return [buttons](T &, TfrmDirspan &w) {
            for (Qt::MouseButton button : buttons) {
                QTest::mouseClick(w.ScrollBox1->viewport(), button);
                w.BarGraph1->LayoutBars();
            }
        };
    };
    auto typed = [](const char *folder) {
        return [folder](T &t, TfrmDirspan &w) {
            // Ctrl+L must both show the field and move the focus into it; the Return further down
            // is sent to the focus widget and would otherwise reach the bars.
            Press(Qt::Key_L, Qt::ControlModifier);
            ASSERT_TRUE(w.panLocation->isVisible());
            ASSERT_EQ(QApplication::focusWidget(), w.panLocation->Edit());
            w.panLocation->Edit()->setText(QString::fromStdString(t.Path(folder)));
            Press(Qt::Key_Return);
            w.BarGraph1->LayoutBars();
        };
    };
    // The window starts in data/big/deep, reached by clicks on bars from
    // data, with the keyboard on the bars.
    const Case cases[] = {
        {"Back goes up, to the bar of the folder it left", keys({{Qt::Key_Left, alt}}), "data/big", {"data"},
         {"data/big/deep"}, "deep"},
        {"Back twice, to the bar that leads to where it started", keys({{Qt::Key_Left, alt}, {Qt::Key_Left, alt}}),
         "data", {}, {"data/big/deep", "data/big"}, "big"},
        {"Forward after Back comes back", keys({{Qt::Key_Left, alt}, {Qt::Key_Right, alt}}), "data/big/deep",
         {"data", "data/big"}, {}, "1 files"},
        {"Forward after two steps back goes one step",
         keys({{Qt::Key_Left, alt}, {Qt::Key_Left, alt}, {Qt::Key_Right, alt}}), "data/big", {"data"},
         {"data/big/deep"}, "deep"},
        {"the keyboard's Back and Forward keys", keys({{Qt::Key_Back, none}, {Qt::Key_Forward, none}}),
         "data/big/deep", {"data", "data/big"}, {}, "1 files"},
        {"the mouse's Back and Forward buttons", mouse({Qt::BackButton, Qt::ForwardButton}), "data/big/deep",
         {"data", "data/big"}, {}, "1 files"},
        {"Forward with nowhere to go does nothing", keys({{Qt::Key_Right, alt}}), "data/big/deep",
         {"data", "data/big"}, {}, "1 files", false},
        {"a new way down after Back drops Forward",
         keys({{Qt::Key_Left, alt}, {Qt::Key_Left, alt}, {Qt::Key_End, none}, {Qt::Key_Return, none}}),
         "data/empty", {"data"}, {}, nullptr},
        {"the history menu goes back two, to the bar that leads back",
         [](T &, TfrmDirspan &w) {
             // Sends the signal a menu gives before it opens, without popping it up. With data and
             // data/big in the history, the first entry is the oldest, data, so both steps are
             // taken at once.
             emit w.pmnuHistory->aboutToShow();
             w.pmnuHistory->actions().at(0)->trigger();
             w.BarGraph1->LayoutBars();
         },
         "data", {}, {"data/big/deep", "data/big"}, "big"},
        {"Ctrl+L takes a typed folder on Enter", typed("data/small"), "data/small",
         {"data", "data/big", "data/big/deep"}, {}, "1 files"},
        {"Ctrl+L keeps Forward until Enter", [](T &t, TfrmDirspan &w) {
             // Back puts data/big/deep on the Forward list. Opening the field and leaving it with
             // Escape must not touch that list, as only a folder that is taken starts a new way.
             Press(Qt::Key_Left, Qt::AltModifier);
             w.BarGraph1->LayoutBars();
             Press(Qt::Key_L, Qt::ControlModifier);
             Press(Qt::Key_Escape);
             EXPECT_FALSE(w.panLocation->isVisible());
             (void)t;
         },
         "data/big", {"data"}, {"data/big/deep"}, "deep"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each row, so no history or focus carries over from the row before.
        auto w = OpenActive();
        RunOn(*w, root);
        Descend(*w, "big");
        Descend(*w, "deep");
        // Puts the keyboard on the bars, so that the first key of a row goes to the graph and not
        // to the tree or a button.
        w->BarGraph1->FocusBar(0);
        ASSERT_NE(FocusedBar(*w), nullptr);
        // A marker in place of the title. A run writes its folder there, so "before" still
        // standing afterwards proves that no run took place, as the row with an empty Forward list
        // expects.
        w->BarGraph1->Title() = QStringList{"before"};

        c.act(tree, *w);
        QCoreApplication::processEvents();

        EXPECT_EQ(w->WorkingPath, tree.Path(c.workingPath));
        // The lists are compared in order. Two steps back from data/big/deep leave Forward as
        // deep, then big: each Back appends the folder it left, and Forward takes the last one,
        // big.
        std::vector<std::string> history, forward;
        for (const std::string &entry : c.history)
            history.push_back(tree.Path(entry));
        for (const std::string &entry : c.forward)
            forward.push_back(tree.Path(entry));
        EXPECT_EQ(w->History, history);
        EXPECT_EQ(w->Forward, forward);
        EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), c.runs ? tree.Path(c.workingPath) : "before");
        const TBar *focused = FocusedBar(*w);
        if (c.focusedBar == nullptr) {
            EXPECT_EQ(focused, nullptr);
        } else {
            // ASSERT, as the label is read through this pointer next; a failure here also skips
            // the rows that follow.
            ASSERT_NE(focused, nullptr) << "no bar has the focus";
            EXPECT_TRUE(focused->BarLabel().endsWith(QString::fromUtf8(c.focusedBar)))
                << focused->BarLabel().toStdString();
        }
        ExpectIdle(*w);
        EXPECT_TRUE(reports.empty());
    }
}

TEST_F(ConventionsTest, TheLocationFieldCompletesAndRefusesWhatIsNoFolder)
{
    auto w = OpenActive();
    RunOn(*w, root);
    Press(Qt::Key_L, Qt::ControlModifier);
    QLineEdit *edit = w->panLocation->Edit();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text().toStdString(), root);
    EXPECT_EQ(edit->selectedText(), edit->text()) << "typing replaces the folder shown";

    edit->clear();
    // Typed key by key, since setText does not count as editing by the user and would not show
    // what typing brings up. The "s" matches only small, yet big and empty must be on offer too:
    // the list holds the folders of the parent, not just the matches.
    QTest::keyClicks(edit, QString::fromStdString(root + "/s"));
    const QStringList offered = w->panLocation->Completions();
    for (const char *folder : {"big", "empty", "small"})
        EXPECT_TRUE(offered.contains(QString::fromStdString(root + "/" + folder))) << folder;
    EXPECT_FALSE(offered.contains(QString::fromStdString(root + "/loose1.txt"))) << "files are no folders";

    struct Refusal {
        std::string typed;
        const char *message;
    };
    const Refusal refusals[] = {
        {root + "/missing", "There is no such folder."},
        {root + "/loose1.txt", "This is not a folder."},
    };
    // Both rows use the same field: a refusal leaves it open with its message and leaves the
    // working path alone, so the next text can be typed straight away.
    for (const Refusal &r : refusals) {
        edit->setText(QString::fromStdString(r.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(w->panLocation->isVisible());
        EXPECT_TRUE(w->panLocation->Message()->isVisible());
        EXPECT_EQ(w->panLocation->Message()->text(), r.message);
        EXPECT_EQ(w->WorkingPath, root);
    }

    // "~" is the home folder.
    EXPECT_EQ(TLocationField::PathOf("~"), QDir::homePath().toStdString());
    // Spaces around the text are dropped, "~" becomes the home folder, and "x/.." cancels out.
    EXPECT_EQ(TLocationField::PathOf(" ~/x/.. "), QDir::homePath().toStdString());
}

TEST_F(ConventionsTest, CtrlQClosesTheWindowAsTheCloseBoxDoes)
{
    auto w = OpenActive();
    w->Filters = {"Texts=*.txt"}; // an edited list is saved at close
    Press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w->isVisible());
    // The list is written one filter to a line, each ended by a carriage return and a line feed.
    EXPECT_EQ(ReadFile(tree.Path("config/DirspanFilters.txt")), "Texts=*.txt\r\n") << "the filter list is saved";
}

TEST_F(ConventionsTest, AFolderArgumentThatNamesNoFolderIsSaid)
{
    struct Case {
        std::string argument;
        const char *says;
    };
    const Case cases[] = {
        {tree.Path("data/missing"), "does not exist"},
        {tree.Path("data/loose1.txt"), "is not a folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        auto w = OpenActive({c.argument});
        QMessageBox *message = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            // Looked up anew on each poll, because the message may appear only after the window
            // has opened. The pointer lives outside the lambda so that the checks below can use
            // it.
            message = w->findChild<QMessageBox *>("ArgumentMessage");
            return message != nullptr && message->isVisible();
        }));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains(QString::fromStdString(c.argument)));
        EXPECT_TRUE(message->text().contains(c.says)) << message->text().toStdString();
        // No timer is pending and no path is set, so the bad argument has started no run and will
        // start none later.
        EXPECT_FALSE(w->tmrParamExecute->isActive());
        EXPECT_TRUE(w->WorkingPath.empty());
        message->accept();
        // Waits, because the focus can reach the tree only once the message has closed and the
        // window is active again.
        EXPECT_TRUE(WaitFor([&] { return w->ShellTreeView1->hasFocus(); })) << "the window waits at the tree";
    }
}

TEST_F(ConventionsTest, HideEmptyFoldersLeavesOutTheBarsOfNothing)
{
    auto w = Open();
    RunOn(*w, root);
    EXPECT_NE(BarNamed(*w, "empty"), nullptr);
    // Finds the item by its text at each call and keeps no pointer, so the checks hold even if the
    // menu builds its items again after a trigger.
    auto hideEmpty = [&] {
        for (QAction *item : FilterMenuItems(*w))
            if (item->text() == "Hide Empty Folders")
                return item;
        // The cast gives both returns the type QAction *, which the lambda's deduced return type
        // needs; a bare nullptr would not compile.
        return static_cast<QAction *>(nullptr);
    };
    ASSERT_NE(hideEmpty(), nullptr);
    EXPECT_TRUE(hideEmpty()->isCheckable());
    EXPECT_FALSE(hideEmpty()->isChecked()) << "off by default";

    // There is no second RunOn here or after the next trigger: the choice itself must bring the
    // graph up to date.
    hideEmpty()->trigger();
    w->BarGraph1->LayoutBars();
    EXPECT_TRUE(w->HideEmptyFolders);
    EXPECT_TRUE(hideEmpty()->isChecked());
    EXPECT_EQ(BarNamed(*w, "empty"), nullptr);
    // Catches a choice that takes out more than the empty folder's bar.
    EXPECT_EQ(w->BarGraph1->Bars().Count(), 3);

    hideEmpty()->trigger();
    w->BarGraph1->LayoutBars();
    EXPECT_NE(BarNamed(*w, "empty"), nullptr);
}

} // namespace
