#pragma once
// Sizes and counts as the window writes them: a size in the unit that
// suits it, a count with the digit groups of the user's language.
#include "DisplayText.h"
#include "Size.h"
#include "SizeText.h"

#include <QLocale>
#include <QString>

#include <cstdint>

inline QString SizeText(Size bytes)
{
    return DisplayText(ChooseBestSizeScale(static_cast<long double>(bytes)));
}

inline QString CountText(std::int64_t n)
{
    return QLocale().toString(static_cast<qlonglong>(n));
}
