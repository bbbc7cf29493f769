#include "BarHint.h"

#include "DisplayText.h"
#include "SizeText.h"

#include <QLocale>
#include <QStringList>

QString BarHint(Size size, Size total, std::optional<Size> lastCount)
{
    const QLocale locale;
    QStringList lines;
    lines << (size == 1 ? QStringLiteral("1 byte") : locale.toString(static_cast<qlonglong>(size)) + " bytes");
    // A total of nothing has no shares.
    if (total > 0)
        lines << locale.toString(100.0 * static_cast<double>(size) / static_cast<double>(total), 'f', 1) +
                     "% of the total";
    if (lastCount) {
        const long double change = static_cast<long double>(size) - static_cast<long double>(*lastCount);
        if (change == 0)
            lines << "Unchanged since the last count";
        else
            lines << (change > 0 ? "+" : "-") + DisplayText(ChooseBestSizeScale(change > 0 ? change : -change)) +
                         " since the last count";
    }
    return lines.join('\n');
}
