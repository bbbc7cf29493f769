#pragma once
// Export on the Files and Types pages, writing into the test's tree instead
// of asking for a file.
#include "FilesPage.h"
#include "TempTree.h"

#include <QString>

#include <string>

// Every export of the page goes to export.csv in the tree; returns its path.
inline std::string ExportIntoTree(TFilesPage &page, const TempTree &tree)
{
    const std::string out = tree.Path("export.csv");
    page.ChooseExportFile = [out](const QString &) { return QString::fromStdString(out); };
    return out;
}
