#include "FilterMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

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
        button.setText("before");
        menu.addAction("left over from an earlier build");

        FilterMenu::Rebuild(menu, button, c.filters, c.active, [](int) {});
        EXPECT_EQ(menu.actions().size(), 1) << "only \"All Files\" before the menu shows";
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
    menu.addAction("Tail");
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
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.actions().at(2)).center());
    EXPECT_FALSE(menu.isVisible());
    ASSERT_EQ(clicks, std::vector<int>{2});
    emit menu.aboutToShow();
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_TRUE(menu.actions().at(2)->isChecked());
    EXPECT_EQ(button.text(), "Music");

    menu.actions().at(0)->trigger();
    EXPECT_EQ(clicks, (std::vector<int>{2, 0}));
    EXPECT_EQ(button.text(), "All Files");

    // The old items go once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QAction *> owned = menu.findChildren<QAction *>(Qt::FindDirectChildrenOnly);
    owned.removeAll(menu.menuAction());
    EXPECT_EQ(owned.size(), menu.actions().size());
}

} // namespace
