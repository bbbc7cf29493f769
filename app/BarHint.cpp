/*
 * Builds the short texts that describe a bar's size: its hint, the line comparing it with an
 * earlier count, and the label suffix with its colour. Each text is assembled from translated
 * patterns, with numbers formatted for the default locale. Signs are added separately, so the size
 * scaling gets a positive amount. An empty string means there is nothing to say.
 */
#include "BarHint.h"
#include "CountDates.h"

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
    // Below 0.005 two decimals would round to 0.00, so 0.004 reads "less than 0.01%" while 0.4
    // reads "0.40%" and 12.34 reads "12.3%". An exact zero is not caught here and prints as 0.00%.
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
        // Both sizes are converted before the subtraction, so a shrink comes out negative even if
        // Size is unsigned.
        const long double change = static_cast<long double>(size) - static_cast<long double>(*lastCount);
        if (change == 0)
            lines << QCoreApplication::translate("BarHint", "Unchanged since the last count");
        else
            lines << QCoreApplication::translate("BarHint", "%1 since the last count")
                         .arg((change > 0 ? "+" : "-") + DisplayText(ChooseBestSizeScale(change > 0 ? change : -change)));
    }
    return lines.join('\n');
}

QString ChangeSinceLine(const TCountChange &change, TCountTime then, TCountTime now)
{
    if (change.Kind == TCountChange::TKind::NoEarlierCount)
        return {};
    const QString date = CountDateDisplay(then);
    const QString ago = DaysAgoDisplay(then, now);
    if (change.Kind == TCountChange::TKind::New)
        return QCoreApplication::translate("BarHint", "new since %1, %2").arg(date, ago);
    // An unchanged figure that is not exact falls through to the general pattern, because
    // "unchanged" would claim more than a bound can show.
    if (change.Kind == TCountChange::TKind::Unchanged && change.Bound == TCountChange::TBound::Exact)
        return QCoreApplication::translate("BarHint", "unchanged since %1, %2").arg(date, ago);
    return QCoreApplication::translate("BarHint", "%1 since %2, %3")
        .arg(DisplayText(ChangeSizeText(change)), date, ago);
}

QString ChangeLabelText(const TCountChange &change)
{
    if (change.Kind == TCountChange::TKind::NoEarlierCount || change.Delta == 0)
        return {};
    const long double delta = static_cast<long double>(change.Delta);
    return "  " + QString(delta < 0 ? "-" : "+") + DisplayText(ChooseBestSizeScale(delta < 0 ? -delta : delta));
}

QColor ChangeColour(const TCountChange &change)
{
    // A zero change also gets the second colour, which does not show because ChangeLabelText gives
    // no text for it.
    return change.Delta > 0 ? QColor(0xD9, 0x6B, 0x00) : QColor(0x1E, 0x8C, 0x3A);
}
