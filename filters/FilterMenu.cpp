#include "FilterMenu.h"

#include "FilterPicker.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

namespace FilterMenu {

namespace {

QString Decoded(std::string_view name)
{
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

QString NoAccessKey(QString text)
{
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

} // namespace

QString Caption(std::string_view name)
{
    return NoAccessKey(Decoded(name));
}

QString ButtonCaption(const QString &name, int most)
{
    if (name.size() <= most)
        return NoAccessKey(name);
    qsizetype keep = std::max(0, most - 1);
    // A character beyond the basic plane is two units: not cut in half.
    if (keep > 0 && name.at(keep - 1).isHighSurrogate())
        --keep;
    return NoAccessKey(name.left(keep) + QChar(0x2026));
}

QString ItemName(const FilterSet::FilterLines &filters, int position)
{
    if (position == 0)
        return QCoreApplication::translate("FilterMenu", "All Files");
    if (position < 0 || static_cast<std::size_t>(position) > filters.size())
        return {};
    return Decoded(FilterSet::NameOf(filters[static_cast<std::size_t>(position) - 1]));
}

namespace {

// The filter items of one build, made when the menu first shows after it.
class TPendingItems : public QObject {
public:
    TPendingItems(QMenu &menu, std::vector<std::string> names, const FilterSet::FilterLines *more,
                  int activeFilterIndex, ClickHandler onClick)
        : QObject(&menu), menu_(&menu), names_(std::move(names)), more_(more), active_(activeFilterIndex),
          onClick_(std::move(onClick))
    {
        setObjectName(QStringLiteral("filterMenuPendingItems"));
        QObject::connect(&menu, &QMenu::aboutToShow, this, [this] { Make(); });
    }

    // Puts a new item into the menu before `before` (at the end for none).
    static QAction *AddItem(QMenu &menu, const QString &caption, bool active, const ClickHandler &onClick,
                            QAction *before, QList<QAction *> *batch)
    {
        auto *item = new QAction(caption, &menu);
        // Only the active item is checkable: styles draw an empty box before
        // a checkable item that is not checked.
        if (active) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        QPointer<QMenu> owner(&menu);
        QObject::connect(item, &QAction::triggered, item, [owner, item, onClick] {
            const int clicked = owner ? static_cast<int>(owner->actions().indexOf(item)) : -1;
            if (clicked >= 0 && onClick)
                onClick(clicked);
        });
        if (batch != nullptr)
            batch->append(item);
        else
            menu.insertAction(before, item);
        return item;
    }

private:
    void Make()
    {
        if (names_.empty())
            return;
        // Below "All Files", above whatever the caller added after it.
        const QList<QAction *> present = menu_->actions();
        QAction *before = present.size() > 1 ? present.at(1) : nullptr;
        QList<QAction *> batch;
        batch.reserve(static_cast<qsizetype>(names_.size()) + 1);
        for (std::size_t i = 0; i < names_.size(); ++i)
            AddItem(*menu_, Caption(names_[i]), static_cast<int>(i) + 1 == active_, onClick_, before, &batch);
        names_.clear();
        names_.shrink_to_fit();
        if (more_)
            batch.append(MoreItem());
        menu_->insertActions(before, batch);
    }

    QAction *MoreItem()
    {
        auto *item = new QAction(QCoreApplication::translate("FilterMenu", "More Filters\u2026"), menu_);
        item->setObjectName(QStringLiteral("actMoreFilters"));
        const FilterSet::FilterLines *filters = more_;
        const int active = active_;
        QPointer<QMenu> owner(menu_);
        const ClickHandler onClick = onClick_;
        QObject::connect(item, &QAction::triggered, item, [owner, filters, active, onClick] {
            TFilterPicker picker(*filters, active, owner ? owner->parentWidget() : nullptr);
            if (picker.exec() != QDialog::Accepted)
                return;
            const int chosen = picker.ChosenPosition();
            if (chosen >= 0 && onClick)
                onClick(chosen);
        });
        return item;
    }

    QMenu *menu_;
    std::vector<std::string> names_;
    const FilterSet::FilterLines *more_; // all the filters, when the menu shows only some
    int active_;
    ClickHandler onClick_;
};

} // namespace

void Rebuild(QMenu &menu, QToolButton &button, const FilterSet::FilterLines &filters,
             int activeFilterIndex, const ClickHandler &onClick)
{
    for (QAction *old : menu.actions()) {
        menu.removeAction(old);
        if (old->parent() == &menu)
            old->deleteLater();
    }
    // An earlier build's items that were never made are not made now.
    for (QObject *pending :
         menu.findChildren<QObject *>(QStringLiteral("filterMenuPendingItems"), Qt::FindDirectChildrenOnly)) {
        QObject::disconnect(&menu, nullptr, pending, nullptr);
        pending->deleteLater();
    }

    TPendingItems::AddItem(menu, NoAccessKey(ItemName(filters, 0)), activeFilterIndex == 0, onClick, nullptr, nullptr);
    // A long name is cut on the button; the caller puts it whole in the hint.
    if (activeFilterIndex >= 0 && static_cast<std::size_t>(activeFilterIndex) <= filters.size())
        button.setText(ButtonCaption(ItemName(filters, activeFilterIndex)));

    // Only the names shown are copied: a list of a million filters costs
    // no more than one of fifty.
    const std::size_t shown = std::min(filters.size(), static_cast<std::size_t>(kShownFilters));
    std::vector<std::string> names;
    names.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i)
        names.push_back(FilterSet::NameOf(filters[i]));
    new TPendingItems(menu, std::move(names), filters.size() > shown ? &filters : nullptr, activeFilterIndex, onClick);
}

} // namespace FilterMenu
