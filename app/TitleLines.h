#pragma once
#include "AnalysisCount.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The texts the window writes from a count, in the user's language: the
// title lines under the folder and the loose files' bar. dirspan-report
// writes the same in English (CountTitleLines, MakeBarTexts).

// "Filter: …", "Total Size: …", the unreadable folders and those that did
// not answer in time; "Cancelled" is the run's to add, after them.
QStringList WindowTitleLines(const QString &filterName, const TFolderCount &count);

// The name of the filter that counts every file.
QString AllFilesFilterName();

// The text of the loose files' bar: "12 files".
QString LooseFilesText(std::int64_t files);

// The title line of a run that was cancelled.
QString CancelledText();
