/*
 * Builds the translated texts that describe a folder count: the filter and total lines, warnings
 * about folders left out, and a few short labels. The texts are looked up at each call, so they
 * follow the translators installed at that moment.
 */
#include "TitleLines.h"

#include "DisplayText.h"
#include "SizeText.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

QStringList WindowTitleLines(const QString &filterName, const TFolderCount &count)
{
    const QString total = DisplayText(ChooseBestSizeScale(static_cast<long double>(count.RunningTotal)));
    const bool disk = count.Measure == TMeasure::DiskUsage;
    // Each combination is a whole sentence of its own, so a translation can order its words
    // freely.
    const QString filter =
        disk && count.OneFileSystem ? QCoreApplication::translate("TitleLines", "Filter: %1 (size on disk, one file system)")
        : disk                      ? QCoreApplication::translate("TitleLines", "Filter: %1 (size on disk)")
        : count.OneFileSystem       ? QCoreApplication::translate("TitleLines", "Filter: %1 (one file system)")
                                    : QCoreApplication::translate("TitleLines", "Filter: %1");
    QStringList lines{filter.arg(filterName),
        QCoreApplication::translate("TitleLines", "Total Size: %1").arg(total)};
    const std::int64_t notResponding = count.NotRespondingCount();
    // UnreadableCount includes the folders that did not respond, so they are taken off to avoid
    // naming them twice: 5 unreadable with 2 of them not responding gives "Could not read 3
    // folders" and "2 folders not responding". A zero adds no line.
    if (const std::int64_t unreadable = count.UnreadableCount() - notResponding)
        lines << (unreadable == 1
                      ? QCoreApplication::translate("TitleLines", "Could not read 1 folder: totals are at least what is shown")
                      : QCoreApplication::translate("TitleLines",
                                                    "Could not read %1 folders: totals are at least what is shown")
                            .arg(unreadable));
    if (notResponding)
        lines << (notResponding == 1
                      ? QCoreApplication::translate("TitleLines", "1 folder not responding: not counted")
                      : QCoreApplication::translate("TitleLines", "%1 folders not responding: not counted")
                            .arg(notResponding));
    return lines;
}

QString AllFilesFilterName()
{
    return QCoreApplication::translate("TitleLines", "All files");
}

QString LooseFilesText(std::int64_t files)
{
    // "%n" for languages with a singular; English keeps its "1 files".
    const int n = static_cast<int>(std::min<std::int64_t>(files, INT_MAX));
    // translate() takes an int for "%n", so a larger count is held at INT_MAX: 3000000000 shows as
    // 2147483647 and does not wrap to a negative number.
    return QCoreApplication::translate("TitleLines", "%n files", nullptr, n);
}

QString CancelledText()
{
    return QCoreApplication::translate("TitleLines", "Cancelled");
}
