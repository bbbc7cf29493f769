// The Files and Types tables written out as CSV files.
#include "FilesPage.h"

#include "CsvText.h"
#include "DisplayText.h"
#include "FilesPageTable.h"
#include "WindowPort.h"
#include "RoutineTrail.h"
#include "SizeText.h"

#include <QDateTime>
#include <QLabel>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>

using namespace FilesPageTable;

// Turns the rows of the two tables into CSV text and writes that text to a file the user picks.
// The builders walk the model rows in order and follow the index stored under kIndexRole back to
// the entry in files_, so sizes and names come from the data and not from the cell text. Both
// export methods build the whole text first and hand it to Export, which alone decides whether it
// may be written and where.
std::string TFilesPage::FilesCsv() const
{
    std::string csv = CsvRecord({"Size", "Bytes", "Name", "Folder", "Modified"});
    for (int row = 0; row < FileRows->rowCount(); ++row) {
        const TLargeFile &file =
            files_.Largest[static_cast<std::size_t>(FileRows->item(row, FileSize)->data(kIndexRole).toInt())];
        const auto [name, folder] = NameAndFolder(file.Path);
        csv += CsvRecord({ChooseBestSizeScale(static_cast<long double>(file.Bytes)), std::to_string(file.Bytes),
                          EscapedUtf8(name), EscapedUtf8(folder),
                          QDateTime::fromSecsSinceEpoch(file.Modified).toString("yyyy-MM-dd HH:mm:ss").toStdString()});
    }
    return csv;
}

std::string TFilesPage::TypesCsv() const
{
    std::string csv = CsvRecord({"Type", "Files", "Size", "Bytes", "Share"});
    for (int row = 0; row < TypeRows->rowCount(); ++row) {
        const TFileType &type =
            files_.Types[static_cast<std::size_t>(TypeRows->item(row, TypeName)->data(kIndexRole).toInt())];
        char share[32];
        // A run with no bytes gives 0.0 instead of a division by zero. With 250 of 1000 bytes the
        // text is "25.0", or "25,0" under a locale with a decimal comma.
        std::snprintf(share, sizeof share, "%.1f",
                      files_.Bytes > 0 ? 100.0 * static_cast<double>(type.Bytes) / static_cast<double>(files_.Bytes)
                                       : 0.0);
        std::string shareText = share;
        std::replace(shareText.begin(), shareText.end(), ',', '.'); // whatever the C locale says
        csv += CsvRecord({type.Extension.empty() ? std::string(kNoExtension) : EscapedUtf8(type.Extension),
                          std::to_string(type.Count), ChooseBestSizeScale(static_cast<long double>(type.Bytes)),
                          std::to_string(type.Bytes), shareText});
    }
    return csv;
}

void TFilesPage::Export(const std::string &text, const QString &suggested)
{
    if (!w_.Allows(TRunCommand::ExportList))
        return;
    // With no chooser set the name stays empty, and the export ends as quietly as on a cancel.
    const QString file = ChooseExportFile ? ChooseExportFile(suggested) : QString();
    if (file.isEmpty())
        return;
    // QSaveFile replaces the target only at commit, so a failed or short write leaves an earlier
    // export of that name as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !out.commit()) {
        // The reason goes to the label of the page in view; lblFiles also serves when the bars
        // show.
        QLabel *label = Pages->currentIndex() == TypesPage ? lblTypes : lblFiles;
        label->setText(tr("Could not write %1: %2").arg(file, out.errorString()));
    }
}

void TFilesPage::ExportFiles()
{
    Trail::Set("ExportFilesClick");
    Export(FilesCsv(), "largest-files.csv");
}

void TFilesPage::ExportTypes()
{
    Trail::Set("ExportTypesClick");
    Export(TypesCsv(), "file-types.csv");
}
