#pragma once
#include "FilterLines.h"

#include <QString>

#include <functional>
#include <string_view>

class QMenu;
class QToolButton;

namespace FilterMenu {

// Receives the position of the clicked item: 0 for "All Files", k for the
// k-th filter.
using ClickHandler = std::function<void(int position)>;

// A name as a menu item or button shows it: "&" stands for itself, not for
// an access key.
QString Caption(std::string_view name);

// The most filters the menu lists; "More Filters…" after them opens a
// searchable list of them all.
inline constexpr int kShownFilters = 50;

// The most characters of a filter name the filter button shows.
inline constexpr int kButtonCaptionChars = 24;

// A name as the filter button shows it: whole up to `most` characters, else
// its first `most` - 1 characters and "…"; "&" stands for itself.
QString ButtonCaption(const QString &name, int most = kButtonCaptionChars);

// The name of the item at `position` as the menu holds it, "&" standing
// for itself: "All Files" at 0, else the filter's name; empty when there is
// no such item.
QString ItemName(const FilterSet::FilterLines &filters, int position);

// Rebuilds `menu` as a whole: "All Files", then one item per filter line with
// the line's name (an empty name gives an empty item), the item at
// `activeFilterIndex` checked and no other item checkable. The button takes the caption of the
// active filter, cut to ButtonCaption; when there is no filter at that
// position the button keeps its caption.
//
// Only the first kShownFilters filters get an item; when there are more,
// "More Filters…" follows them and opens a TFilterPicker of them all, whose
// choice is handed to `onClick` as a click on its item would be. A build
// costs what it shows, however many filters there are: `filters` is read
// again only when that list is opened, so it must then still be alive (the
// window's own list, rebuilt after each change, is).
//
// "All Files" is there at once; the filter items are made when the menu is
// about to show (its aboutToShow signal), so that a long list costs nothing
// until someone looks at it. Items the caller adds after this call stay
// below the filter items.
//
// A click calls `onClick` at once, with the item's position as it stands at
// that moment. The handler may rebuild this menu right away: the old items
// are taken out of the menu at once but deleted only once control returns to
// the event loop, so the item whose signal is running outlives its handler.
void Rebuild(QMenu &menu, QToolButton &button, const FilterSet::FilterLines &filters,
             int activeFilterIndex, const ClickHandler &onClick);

} // namespace FilterMenu
