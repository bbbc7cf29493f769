// The active filter, the filter menu and the filter editor.
#include "MainWindow.h"

#include "EditFileFilters.h"
#include "FilterMenu.h"
#include "RoutineTrail.h"
#include "ValueListEditor.h"
#include "WindowHistory.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

std::string TfrmDirspan::GetActiveFilterString()
{
    Trail::Set("GetActiveFilterString");
    return FilterSet::GetActiveFilterString(Filters, ActiveFilterIndex);
}

std::string TfrmDirspan::GetActiveFilterName()
{
    Trail::Set("GetActiveFilterName");
    return FilterSet::GetActiveFilterName(Filters, ActiveFilterIndex);
}

void TfrmDirspan::RefreshFilterList()
{
    Trail::Set("RefreshFilterList");
    FilterMenu::Rebuild(*pmnuFilters, *tbtnFileFilter, Filters, ActiveFilterIndex,
                        [this](int position) { Guarded([&] { FilterClick(position); })(); });
    // After the filters, so that their items keep their places; the next
    // rebuild takes these away with the rest.
    pmnuFilters->addSeparator();
    QAction *sizeOnDisk = pmnuFilters->addAction("Size on Disk");
    sizeOnDisk->setObjectName("actSizeOnDisk");
    sizeOnDisk->setCheckable(true);
    sizeOnDisk->setChecked(Measure == TMeasure::DiskUsage);
    connect(sizeOnDisk, &QAction::triggered, this, Guarded([this] { SizeOnDiskClick(); }));
    AddHistoryItems(*pmnuFilters);
}

void TfrmDirspan::SizeOnDiskClick()
{
    Trail::Set("SizeOnDiskClick");
    Measure = Measure == TMeasure::DiskUsage ? TMeasure::FileSize : TMeasure::DiskUsage;
    RefreshFilterList();
    actFindSizes->trigger();
}

void TfrmDirspan::FilterClick(int position)
{
    Trail::Set("FilterClick");
    ActiveFilterIndex = position;
    RefreshFilterList();
    actFindSizes->trigger();
}

void TfrmDirspan::tbtnFileFilterClick()
{
    Trail::Set("tbtnFileFilterClick");
    TfrmEditFileFilters editor(this);
    editor.ValueListEditor1->SetErrorHandler(
        [this](const std::exception &error) { ApplicationEvents1Exception(nullptr, error); });
    editor.ValueListEditor1->SetStrings(Filters);
    if (editor.exec() != TfrmEditFileFilters::ModalResultOk)
        return;
    Filters = editor.ValueListEditor1->Strings();
    Engine.ClearFolderCache();
    CountHistory->CacheCleared();
    RefreshFilterList();
}
