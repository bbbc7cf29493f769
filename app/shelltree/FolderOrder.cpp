#include "FolderOrder.h"

TFolderOrder::TFolderOrder()
{
    // In the C locale Qt compares code points and ignores the options below;
    // sort as an English-speaking user would expect instead.
    if (collator_.locale().language() == QLocale::C)
        collator_.setLocale(QLocale(QLocale::English));
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
}

bool TFolderOrder::operator()(const TFolderEntry &a, const TFolderEntry &b) const
{
    const int byCaption = collator_.compare(a.caption, b.caption);
    if (byCaption != 0)
        return byCaption < 0;
    return a.name < b.name;
}
