/*
 * Both functions walk a name by whole code points, not UTF-16 halves, and let
 * Utf8::IsInvisibleFormat judge each.
 */
#include "NameMarks.h"

#include "Utf8.h"

#include <QList>

QString WithVisibleMarks(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (const uint u : name.toUcs4()) {
        const char32_t c = u;
        // At least four hex digits: 0xFEFF gives "[U+FEFF]".
        if (Utf8::IsInvisibleFormat(c))
            shown += QStringLiteral("[U+%1]").arg(u, 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}

bool HasInvisibleMarks(const QString &name)
{
    // The first hit decides; an empty name has none.
    for (const uint c : name.toUcs4())
        if (Utf8::IsInvisibleFormat(c))
            return true;
    return false;
}
