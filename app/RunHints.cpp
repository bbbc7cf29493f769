/*
 * Writes a bar's hint on demand from the run's records, joining size, share, odd names, unread
 * folders and changes line by line. The bar's Key leads to its record, whose StringData then looks
 * it up in both the last count and the history's comparison. ShownSizes builds a map of the same
 * shape as LastCount, and ChangeOf gives the bare change that the hint puts into words.
 */
#include "RunHints.h"

#include "Bar.h"
#include "BarHint.h"
#include "DisplayText.h"
#include "FolderListing.h"
#include "NameMarks.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <cstring>

namespace {

// Names the first folders that could not be read, with why, and those that
// did not answer in time.
QString UnreadableHint(const TUnreadable &unreadable)
{
    QStringList lines;
    // Count includes the folders that did not answer: 5 with 2 not responding leaves 3 for the
    // first heading.
    const std::int64_t unread = unreadable.Count - unreadable.NotResponding;
    if (unread > 0) {
        lines << (unread == 1 ? QCoreApplication::translate("TfrmDirspan", "Could not read 1 folder:")
                              : QCoreApplication::translate("TfrmDirspan", "Could not read %1 folders, among them:")
                                    .arg(QLocale().toString(static_cast<qlonglong>(unread))));
        // First mixes both kinds, so each list filters it; kNotResponding is kept away from
        // strerror, which explains only system error numbers.
        for (const auto &[path, error] : unreadable.First)
            if (error != kNotResponding)
                lines << DisplayText(path) + " (" + QString::fromLocal8Bit(std::strerror(error)) + ")";
    }
    if (unreadable.NotResponding > 0) {
        lines << (unreadable.NotResponding == 1
                      ? QCoreApplication::translate("TfrmDirspan", "1 folder did not answer in time:")
                      : QCoreApplication::translate("TfrmDirspan", "%1 folders did not answer in time, among them:")
                            .arg(QLocale().toString(static_cast<qlonglong>(unreadable.NotResponding))));
        for (const auto &[path, error] : unreadable.First)
            if (error == kNotResponding)
                lines << DisplayText(path) + " (" + NotRespondingMark() + ")";
    }
    return lines.join('\n');
}

} // namespace

QString NotRespondingMark()
{
    return QCoreApplication::translate("TfrmDirspan", "not responding: not counted");
}

// Records that share a StringData collapse into one entry, the later size winning.
std::map<std::string, Size> TRunHints::ShownSizes(bool hideEmpty) const
{
    std::map<std::string, Size> sizes;
    for (std::size_t i = 0; i < Bars.size(); ++i)
        if (Shown(i, hideEmpty))
            sizes[Bars[i].StringData] = Bars[i].Value;
    return sizes;
}

TCountChange TRunHints::ChangeOf(std::size_t i) const
{
    if (!Comparison)
        return {};
    const auto found = Comparison->ByBar.find(Bars[i].StringData);
    return found == Comparison->ByBar.end() ? TCountChange{} : found->second;
}

QString TRunHints::Of(const TBar &bar) const
{
    if (bar.Key() >= Bars.size())
        return {};
    const TBarText &text = Bars[bar.Key()];
    // Stays empty for a bar the last count lacked, which is not the same as a size of 0.
    std::optional<Size> before;
    if (LastCount) {
        const auto found = LastCount->find(text.StringData);
        if (found != LastCount->end())
            before = found->second;
    }
    QString hint = BarHint(text.Value, Total, before);
    // A name that reads as another one shows its hidden characters.
    const QString tail = DisplayText(text.Tail);
    if (HasInvisibleMarks(tail))
        hint = WithVisibleMarks(tail) + '\n' + hint;
    // Only the first match speaks: a folder that gave no answer says so even when its record also
    // lists unreadable ones.
    if (NotResponding(bar.Key()))
        hint += '\n' + QCoreApplication::translate("TfrmDirspan", "Its file system gave no answer in time (a network or FUSE mount that has stopped "
                          "answering): not counted");
    else if (text.Unreadable.Count > 0)
        hint += '\n' + UnreadableHint(text.Unreadable);
    else if (text.Kind == TRowKind::PseudoFileSystem)
        hint += '\n' + QCoreApplication::translate("TfrmDirspan", "Not counted: a kernel file system, whose files take no disk space");
    else if (text.Kind == TRowKind::OtherFileSystem)
        hint += '\n' + QCoreApplication::translate("TfrmDirspan", "Other file system: not counted");
    // After a Refresh, a bar found in LastCount already tells this change; one that is new since
    // then still gets the history's line.
    if (Comparison && Comparison->Found && !(SameAsRefresh && LastCount && LastCount->contains(text.StringData))) {
        const auto found = Comparison->ByBar.find(text.StringData);
        const QString line =
            ChangeSinceLine(found == Comparison->ByBar.end() ? TCountChange{} : found->second, Comparison->Time,
                            ComparedAt);
        if (!line.isEmpty())
            hint += '\n' + line;
    }
    return hint;
}
