#pragma once
#include <functional>
#include <vector>

class TBar;

// Negative when item1 goes before item2, positive when after, 0 when either
// order will do.
using TListSortCompare = std::function<int(const TBar *item1, const TBar *item2)>;

// The graph's bars in display order, the first at the top. The list does not
// own the bars: clearing it leaves them alive.
class TBarSeries {
public:
    int Count() const;

    // The bar at `index`; std::out_of_range "List index out of bounds (N)"
    // for an index outside 0 .. Count() - 1.
    TBar *Items(int index) const;

    // The bar's index, or -1 when the list does not hold it.
    int IndexOf(const TBar *bar) const;

    // Appends and returns the new bar's index.
    int Add(TBar *bar);

    void Clear();

    // Reorders by `compare`. Bars that compare equal end in no promised order.
    void Sort(const TListSortCompare &compare);

    std::vector<TBar *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TBar *>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<TBar *> m_items;
};
