#include "BarHint.h"

#include "DisplayText.h"
#include "SizeText.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

namespace {

// One decimal, or two below 1 %, so that a small folder does not read as
// nothing at all.
QString ShareText(const QLocale &locale, double percent)
{
    if (percent > 0 && percent < 0.005)
        return QCoreApplication::translate("BarHint", "less than %1%").arg(locale.toString(0.01, 'f', 2));
    return QCoreApplication::translate("BarHint", "%1%").arg(locale.toString(percent, 'f', percent < 1 ? 2 : 1));
}

} // namespace

QString BarHint(Size size, Size total, std::optional<Size> lastCount)
{
    const QLocale locale;
    QStringList lines;
    lines << (size == 1 ? QCoreApplication::translate("BarHint", "1 byte")
                        : QCoreApplication::translate("BarHint", "%1 bytes").arg(locale.toString(static_cast<qlonglong>(size))));
    // A total of nothing has no shares.
    if (total > 0)
        lines << QCoreApplication::translate("BarHint", "%1 of the total")
                     .arg(ShareText(locale, 100.0 * static_cast<double>(size) / static_cast<double>(total)));
    if (lastCount) {
        const long double change = static_cast<long double>(size) - static_cast<long double>(*lastCount);
        if (change == 0)
            lines << QCoreApplication::translate("BarHint", "Unchanged since the last count");
        else
            lines << QCoreApplication::translate("BarHint", "%1 since the last count")
                         .arg((change > 0 ? "+" : "-") + DisplayText(ChooseBestSizeScale(change > 0 ? change : -change)));
    }
    return lines.join('\n');
}
