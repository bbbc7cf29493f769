#include "FilterMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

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

void Rebuild(QMenu &menu, QToolButton &button, const FilterSet::FilterLines &filters,
             int activeFilterIndex, const ClickHandler &onClick)
{
    for (QAction *old : menu.actions()) {
        menu.removeAction(old);
        if (old->parent() == &menu)
            old->deleteLater();
    }

    QPointer<QMenu> owner(&menu);
    for (std::size_t i = 0; i <= filters.size(); ++i) {
        const int position = static_cast<int>(i);
        const QString name = ItemName(filters, position);
        const QString caption = NoAccessKey(name);
        auto *item = new QAction(caption, &menu);
        // Only the active item is checkable: styles draw an empty box before
        // a checkable item that is not checked.
        if (position == activeFilterIndex) {
            item->setCheckable(true);
            item->setChecked(true);
            button.setText(ButtonCaption(name));
        }
        QObject::connect(item, &QAction::triggered, item, [owner, item, onClick] {
            const int clicked = owner ? static_cast<int>(owner->actions().indexOf(item)) : -1;
            if (clicked >= 0 && onClick)
                onClick(clicked);
        });
        menu.addAction(item);
    }
}

} // namespace FilterMenu
