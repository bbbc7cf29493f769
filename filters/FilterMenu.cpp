#include "FilterMenu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace FilterMenu {

QString Caption(std::string_view name)
{
    QString text = QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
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
        const QString caption =
            position == 0 ? QStringLiteral("All Files") : Caption(FilterSet::NameOf(filters[i - 1]));
        auto *item = new QAction(caption, &menu);
        // Only the active item is checkable: styles draw an empty box before
        // a checkable item that is not checked.
        if (position == activeFilterIndex) {
            item->setCheckable(true);
            item->setChecked(true);
            button.setText(caption);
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
