#include "BarSeries.h"

#include <algorithm>
#include <stdexcept>
#include <string>

int TBarSeries::Count() const
{
    return static_cast<int>(m_items.size());
}

TBar *TBarSeries::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return m_items[static_cast<std::size_t>(index)];
}

int TBarSeries::IndexOf(const TBar *bar) const
{
    const auto found = std::find(m_items.begin(), m_items.end(), bar);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

int TBarSeries::Add(TBar *bar)
{
    m_items.push_back(bar);
    return Count() - 1;
}

void TBarSeries::Clear()
{
    m_items.clear();
}

void TBarSeries::Sort(const TListSortCompare &compare)
{
    // A merge sort stays within the list even when a comparison is not a
    // consistent order (say, values that are not numbers); std::sort may not.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&compare](const TBar *a, const TBar *b) { return compare(a, b) < 0; });
}
