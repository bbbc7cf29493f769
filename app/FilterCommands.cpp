// The active filter, the filter menu and the filter editor.
#include "MainWindow.h"

#include "EditFileFilters.h"
#include "FilterMenu.h"
#include "RoutineTrail.h"
#include "ToolButtonFit.h"
#include "ValueListEditor.h"
#include "WindowHistory.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <cstdio>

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
    // Where a menu user looks for it, in a group of its own: the button's
    // body opens the editor too, but nothing says so.
    QAction *editFilters = pmnuFilters->addAction(tr("Edit Filters…"));
    editFilters->setObjectName("actEditFilters");
    connect(editFilters, &QAction::triggered, this, Guarded([this] { tbtnFileFilterClick(); }));
    pmnuFilters->addSeparator();
    QAction *sizeOnDisk = pmnuFilters->addAction(tr("Size on Disk"));
    sizeOnDisk->setObjectName("actSizeOnDisk");
    sizeOnDisk->setCheckable(true);
    sizeOnDisk->setChecked(Measure == TMeasure::DiskUsage);
    connect(sizeOnDisk, &QAction::triggered, this, Guarded([this] { SizeOnDiskClick(); }));
    QAction *hideEmpty = pmnuFilters->addAction(tr("Hide Empty Folders"));
    hideEmpty->setObjectName("actHideEmptyFolders");
    hideEmpty->setCheckable(true);
    hideEmpty->setChecked(HideEmptyFolders);
    connect(hideEmpty, &QAction::triggered, this, Guarded([this] { HideEmptyFoldersClick(); }));
    QAction *oneFileSystem = pmnuFilters->addAction(tr("Stay on One File System"));
    oneFileSystem->setObjectName("actOneFileSystem");
    oneFileSystem->setCheckable(true);
    oneFileSystem->setChecked(Engine.OneFileSystem);
    connect(oneFileSystem, &QAction::triggered, this, Guarded([this] { OneFileSystemClick(); }));
    AddHistoryItems(*pmnuFilters);
    // The button keeps its caption, and so its hint, when no item is active.
    if (ActiveFilterIndex >= 0 && static_cast<std::size_t>(ActiveFilterIndex) <= Filters.size())
        tbtnFileFilter->setToolTip(FilterButtonHint(FilterMenu::ItemName(Filters, ActiveFilterIndex)));
    FitToolBar();
}

void TfrmDirspan::SizeOnDiskClick()
{
    Trail::Set("SizeOnDiskClick");
    if (!Allows(TCommand::ChangeMeasure))
        return;
    Measure = Measure == TMeasure::DiskUsage ? TMeasure::FileSize : TMeasure::DiskUsage;
    RefreshFilterList();
    actFindSizes->trigger();
}

void TfrmDirspan::OneFileSystemClick()
{
    Trail::Set("OneFileSystemClick");
    if (!Allows(TCommand::ChangeMeasure))
        return;
    Engine.OneFileSystem = !Engine.OneFileSystem;
    RefreshFilterList();
    actFindSizes->trigger();
}

void TfrmDirspan::FilterClick(int position)
{
    Trail::Set("FilterClick");
    if (!Allows(TCommand::ChooseFilter))
        return;
    ActiveFilterIndex = position;
    RefreshFilterList();
    actFindSizes->trigger();
}

void TfrmDirspan::tbtnFileFilterClick()
{
    Trail::Set("tbtnFileFilterClick");
    if (!Allows(TCommand::EditFilters))
        return;
    TfrmEditFileFilters editor(this);
    // A refused name shows at its cell: a slip of the user's, not a fault.
    editor.ValueListEditor1->SetStrings(Filters);
    if (editor.exec() != TfrmEditFileFilters::ModalResultOk)
        return;
    Filters = editor.ValueListEditor1->Strings();
    Engine.ClearFolderCache();
    CountHistory->CacheCleared();
    RefreshFilterList();
    // On disk at once, so that a window killed later loses none of it.
    WriteFilterFile();
}

void TfrmDirspan::WriteFilterFile()
{
    if (filterPlace_.File.empty())
        return; // start-up never found a place for it
    // Merged with what other windows wrote meanwhile; what cannot be merged
    // is kept beside it as ".bak", and the notice says so.
    const FilterSet::TFilterSaveResult saved = filterStore_.Save(Filters);
    if (!saved.Notice.empty())
        std::fprintf(stderr, "dirspan: %s\n", saved.Notice.c_str());
}
