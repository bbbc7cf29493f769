/*
 * Checks the filter menu, the caption of its button and the search dialog behind "More Filters".
 * Rebuild sets the caption at once and leaves one item in the menu; the rest are added when the
 * menu is about to show, so the tests emit that signal themselves before they look. Positions
 * count from 1 for the filters, with 0 for "All Files", and the same number goes into Rebuild and
 * comes back through the click callback. Lists of a million filters check that the menu stays
 * short while each filter can still be reached through the dialog.
 */
#include "FilterMenu.h"
#include "FilterPicker.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Captions are given as the widgets hold them, so "&" in a name appears as "&&"; a single one
// would be taken as a shortcut mark and not drawn.
struct MenuCase {
    const char *what;
    FilterSet::FilterLines filters;
    int active;
    QStringList captions;
    int checked; // -1: no item carries the check mark
    QString buttonCaption;
};

TEST(FilterMenu, ItemsCheckMarkAndButtonCaption)
{
    const MenuCase cases[] = {
        {"no filters", {}, 0, {"All Files"}, 0, "All Files"},
        {"third of three active",
         {"Images=*.jpg;*.gif", "Music=*.mp3", "Docs=*.txt"},
         3,
         {"All Files", "Images", "Music", "Docs"},
         3,
         "Docs"},
        {"empty names", {"Images=*.jpg", "=*.x", "no equals"}, 2, {"All Files", "Images", "", ""}, 2, ""},
        {"names differing in case", {"Images=a", "IMAGES=b"}, 2, {"All Files", "Images", "IMAGES"}, 2, "IMAGES"},
        {"ampersand", {"Rock & Roll=*.mp3", "&Docs=*.txt"}, 1,
         {"All Files", "Rock && Roll", "&&Docs"}, 1, "Rock && Roll"},
        {"active beyond the list", {"A=1", "B=2"}, 3, {"All Files", "A", "B"}, -1, "before"},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.what);
        QMenu menu;
        QToolButton button;
        // A known caption makes it visible when Rebuild leaves the button alone, as it must for
        // the active position 3 in a list of two filters.
        button.setText("before");
        // Rebuild has to clear the menu first. If it did not, this item would turn up in the
        // captions of each case.
        menu.addAction("left over from an earlier build");

        FilterMenu::Rebuild(menu, button, c.filters, c.active, [](int) {});
        EXPECT_EQ(menu.actions().size(), 1) << "only \"All Files\" before the menu shows";
        // Emitting the signal by hand fills the menu without opening a window.
        emit menu.aboutToShow();

        QStringList captions;
        int checked = -1;
        const QList<QAction *> items = menu.actions();
        for (int i = 0; i < items.size(); ++i) {
            captions << items[i]->text();
            EXPECT_FALSE(items[i]->isSeparator());
            // A checkable item that is not checked is drawn with an empty box.
            EXPECT_EQ(items[i]->isCheckable(), items[i]->isChecked()) << i;
            if (items[i]->isChecked()) {
                // The index is still -1 when the first checked item is met, so this fails as soon
                // as a second one carries the mark.
                EXPECT_EQ(checked, -1) << "two items checked";
                checked = i;
            }
        }
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(button.text(), c.buttonCaption);
    }
}

TEST(FilterMenu, ItemsAreMadeOnceAboveWhatTheCallerAdds)
{
    QMenu menu;
    QToolButton button;
    FilterMenu::Rebuild(menu, button, {"A=1", "B=2"}, 2, [](int) {});
    EXPECT_EQ(button.text(), "B");
    // Added while the filters are not in the menu yet. They must later go in between "All Files"
    // and this item, not at the end.
    menu.addAction("Tail");
    // The menu is shown twice, since filling it on each showing would list the filters again the
    // second time.
    for (int shown = 0; shown < 2; ++shown) {
        emit menu.aboutToShow();
        QStringList captions;
        for (const QAction *item : menu.actions())
            captions << item->text();
        EXPECT_EQ(captions, (QStringList{"All Files", "A", "B", "Tail"}));
    }
}

TEST(FilterMenu, ClickGivesThePositionAndMayRebuildTheMenu)
{
    QMenu menu;
    QToolButton button;
    FilterSet::FilterLines filters = {"Images=*.jpg", "Music=*.mp3", "Docs=*.txt"};
    std::vector<int> clicks;
    // The handler passes itself to Rebuild, so it is a named std::function captured by reference;
    // a lambda held by auto could not refer to itself.
    std::function<void(int)> onClick = [&](int position) {
        clicks.push_back(position);
        // As the main window does: make it active and rebuild at once.
        filters.pop_back();
        FilterMenu::Rebuild(menu, button, filters, position, onClick);
    };
    FilterMenu::Rebuild(menu, button, filters, 0, onClick);

    // A real click on the open menu: the menu goes on handling the click
    // after the handler has rebuilt it.
    menu.popup(QPoint(0, 0));
    // Index 2 in the menu is "Music", because "All Files" takes index 0. The handler drops "Docs"
    // and rebuilds while the menu is still handling this click.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.actions().at(2)).center());
    EXPECT_FALSE(menu.isVisible());
    ASSERT_EQ(clicks, std::vector<int>{2});
    emit menu.aboutToShow();
    // "All Files" and the two filters left. Position 2 still names "Music", so it is checked and
    // on the button.
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_TRUE(menu.actions().at(2)->isChecked());
    EXPECT_EQ(button.text(), "Music");

    // This click drops "Music" as well, and position 0 stays valid however short the list gets.
    menu.actions().at(0)->trigger();
    EXPECT_EQ(clicks, (std::vector<int>{2, 0}));
    EXPECT_EQ(button.text(), "All Files");

    // The old items go once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Items replaced during a click may not be deleted on the spot, as the menu is still using
    // them. After the deferred deletes have run, the actions owned by the menu must equal those it
    // shows, apart from its own menuAction; a surplus would be a leak that grows with each
    // rebuild.
    QList<QAction *> owned = menu.findChildren<QAction *>(Qt::FindDirectChildrenOnly);
    owned.removeAll(menu.menuAction());
    EXPECT_EQ(owned.size(), menu.actions().size());
}

// The number appears in both name and pattern, so the filter at position n reads "Filter n=*.n"
// and a test can tell the position from the caption.
FilterSet::FilterLines ManyFilters(int count)
{
    FilterSet::FilterLines filters;
    filters.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i)
        filters.push_back("Filter " + std::to_string(i) + "=*." + std::to_string(i));
    return filters;
}

TEST(FilterMenu, AHugeListShowsItsFirstFiltersThenMoreFilters)
{
    const FilterSet::FilterLines filters = ManyFilters(1000000);
    // Position 50 is the last one the menu shows, and 777777 lies behind the limit: no item can
    // carry the check mark then, but the button still names the filter.
    struct TCase {
        int Active;
        int Checked; // -1: none of the items
        QString Button;
    } cases[] = {{0, 0, "All Files"}, {50, 50, "Filter 50"}, {777777, -1, "Filter 777777"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Active);
        QMenu menu;
        QToolButton button;
        FilterMenu::Rebuild(menu, button, filters, c.Active, [](int) {});
        menu.addAction("Tail");
        emit menu.aboutToShow();
        const QList<QAction *> items = menu.actions();
        // "All Files", the shown filters, "More Filters" and the caller's "Tail": 1 + 50 + 1 + 1 =
        // 53 items.
        ASSERT_EQ(items.size(), 1 + FilterMenu::kShownFilters + 1 + 1);
        EXPECT_EQ(items.at(1)->text(), "Filter 1");
        EXPECT_EQ(items.at(FilterMenu::kShownFilters)->text(), "Filter 50");
        EXPECT_EQ(items.at(FilterMenu::kShownFilters + 1)->text(), QString::fromUtf8("More Filters\u2026"));
        EXPECT_EQ(items.last()->text(), "Tail");
        int checked = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isChecked())
                checked = i;
        EXPECT_EQ(checked, c.Checked);
        EXPECT_EQ(button.text(), c.Button);
    }
}

TEST(FilterMenu, ListsUpToTheLimitHaveNoMoreFilters)
{
    // The limit itself still counts as fitting: with exactly kShownFilters filters nothing is left
    // over for a dialog to show.
    for (const int count : {FilterMenu::kShownFilters - 1, FilterMenu::kShownFilters}) {
        QMenu menu;
        QToolButton button;
        FilterMenu::Rebuild(menu, button, ManyFilters(count), 0, [](int) {});
        emit menu.aboutToShow();
        EXPECT_EQ(menu.actions().size(), count + 1);
        EXPECT_EQ(menu.findChild<QAction *>("actMoreFilters"), nullptr);
    }
}

// Runs `act` on the picker once it is shown modally.
void WhenPickerShows(const std::function<void(TFilterPicker &)> &act)
{
    // The dialog blocks its caller in an event loop of its own. A timer set beforehand fires
    // inside that loop, when the picker is the active modal widget, so this must be called before
    // the action is triggered.
    QTimer::singleShot(0, [act] {
        auto *picker = qobject_cast<TFilterPicker *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        act(*picker);
    });
}

TEST(FilterMenu, MoreFiltersSearchesThemAllAndChoosesOne)
{
    const FilterSet::FilterLines filters = ManyFilters(1000000);
    QMenu menu;
    QToolButton button;
    std::vector<int> clicks;
    FilterMenu::Rebuild(menu, button, filters, 0, [&](int position) { clicks.push_back(position); });
    emit menu.aboutToShow();
    QAction *more = menu.findChild<QAction *>("actMoreFilters");
    ASSERT_NE(more, nullptr);

    WhenPickerShows([](TFilterPicker &picker) {
        EXPECT_EQ(picker.List()->model()->rowCount(), 1000000);
        // Typed in lower case while the names begin with a capital, so the search has to ignore
        // case.
        QTest::keyClicks(picker.SearchField(), "filter 99999");
        // "Filter 99999" and "Filter 999990" to "Filter 999999".
        EXPECT_EQ(picker.List()->model()->rowCount(), 11);
        // The key goes to the search field but moves the selection in the list, from "Filter
        // 99999" in the first row to the second. The user need not leave the field to choose.
        QTest::keyClick(picker.SearchField(), Qt::Key_Down);
        EXPECT_EQ(picker.List()->currentIndex().data().toString(), "Filter 999990");
        QTest::keyClick(picker.SearchField(), Qt::Key_Return);
    });
    // Returns once the dialog is closed, so the result can be checked right away. The position is
    // the one in the full list, not row 2 of the search result.
    more->trigger();
    EXPECT_EQ(clicks, std::vector<int>{999990});

    WhenPickerShows([](TFilterPicker &picker) { picker.reject(); });
    more->trigger();
    EXPECT_EQ(clicks, std::vector<int>{999990}) << "Cancel chooses nothing";
}

TEST(FilterPicker, StartsAtTheActiveFilter)
{
    const FilterSet::FilterLines filters = ManyFilters(200);
    // The active filter is already selected on opening, so confirming at once changes nothing.
    TFilterPicker picker(filters, 120);
    EXPECT_EQ(picker.ChosenPosition(), 120);
    EXPECT_EQ(picker.List()->currentIndex().data().toString(), "Filter 120");
    QTest::keyClicks(picker.SearchField(), "no such name");
    // With no row left there is no choice, and -1 says so; 0 would mean "All Files".
    EXPECT_EQ(picker.ChosenPosition(), -1);
}

} // namespace
