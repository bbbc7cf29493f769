/*
 * Shows the result of a folder count as two sortable tables, the largest files and the totals by
 * type, in tabs beside the bars. A count comes in through ShowCount, or a reason for having none
 * through ShowUnavailable; both replace the stored state and refill the tables from it. Rows carry
 * their index in the stored summary, so commands still find the right entry after the user sorts.
 * Choosing a type narrows the file table without a new count. When the summary is incomplete
 * because some folders were answered from the cache, showing either table asks the window for one
 * walk without it.
 */
#include "FilesPage.h"

#include "CaseFold.h"
#include "DisplayText.h"
#include "FilesPageTable.h"
#include "FilterLines.h"
#include "WindowPort.h"
#include "RoutineTrail.h"
#include "ShareBarDelegate.h"
#include "NumberTexts.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace FilesPageTable;

namespace {

// Local time in a fixed format, whatever the locale. Sorting does not depend on this text: the
// cell carries the seconds as its sort value.
QString IsoDateText(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm");
}

// The text as a cell shows it: at most ShownChars characters, the middle
// elided, no surrogate pair split.
QString Shown(const QString &text)
{
    if (text.size() <= TFilesPage::ShownChars)
        return text;
    // One character is set aside for the ellipsis. Were ShownChars 10, head would be 4 and tail 5,
    // which gives 10 with the ellipsis. If a cut falls inside a surrogate pair, that side gives up
    // its half and the text is one shorter.
    qsizetype head = (TFilesPage::ShownChars - 1) / 2, tail = TFilesPage::ShownChars - 1 - head;
    if (text[head - 1].isHighSurrogate())
        --head;
    if (text[text.size() - tail].isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

// The sort value is kept apart from the text, so sizes sort as numbers: as text, "10" would come
// before "9". The caller passes the item on to a model, which then owns it.
QStandardItem *Item(const QString &text, const QVariant &sortBy, Qt::Alignment align = Qt::AlignLeft)
{
    auto *item = new QStandardItem(text);
    item->setData(sortBy, kSortRole);
    item->setTextAlignment(align | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
}

// The view does not take ownership of the model; the callers give the model this page as its
// parent. Sorting goes by kSortRole, which Item fills for each cell.
QTableView *NewTable(QWidget *parent, const char *name, QStandardItemModel *model)
{
    auto *table = new QTableView(parent);
    table->setObjectName(name);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSortingEnabled(true);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setHighlightSections(false);
    model->setSortRole(kSortRole);
    return table;
}

} // namespace

// Tabs are added in the order bars, files, types, and their positions must match the page
// constants used for the tooltips and in SetRunning. The first fill comes last because it reads
// and sets widgets of both built pages.
TFilesPage::TFilesPage(TWindowPort &window, QWidget *bars) : QObject(&window.Window()), w_(window)
{
    Pages = new QTabWidget(&window.Window());
    Pages->setObjectName("pgcRight");
    Pages->setDocumentMode(true);
    Pages->addTab(bars, tr("Bars"));
    BuildFilesPage();
    // Must follow BuildFilesPage: it copies the tooltip of btnCountFiles.
    BuildTypesPage();
    const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::CTRL | Qt::Key_2),
                                   QKeySequence(Qt::CTRL | Qt::Key_3)};
    for (int page = 0; page < keys.size(); ++page) {
        auto *key = new QShortcut(keys[page], &window.Window());
        // The position in keys is the tab index; page is captured by value, since the loop
        // variable is gone when the key is pressed.
        connect(key, &QShortcut::activated, this, [this, page] { Pages->setCurrentIndex(page); });
    }
    Pages->setTabToolTip(BarsPage, tr("The bars of the subfolders (Ctrl+1)"));
    Pages->setTabToolTip(FilesPageIndex, tr("The largest matching files (Ctrl+2)"));
    Pages->setTabToolTip(TypesPage, tr("The matching files by type (Ctrl+3)"));
    ChooseExportFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(&w_.Window(), tr("Export"), suggested, tr("CSV files (*.csv)"));
    };
    // Queued: the page is drawn first, and a switch made by a run's own
    // end is looked at once the window is idle.
    connect(Pages, &QTabWidget::currentChanged, this, &TFilesPage::CountFilesIfShown, Qt::QueuedConnection);
    // FillFiles also sets the Types page's count button, so it cannot run before both pages are
    // built.
    FillFiles();
    FillTypes();
}

// The page widget is made without a parent; addTab at the end hands it to the tab widget.
void TFilesPage::BuildFilesPage()
{
    auto *page = new QWidget;
    page->setObjectName("pagFiles");
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(6, 6, 6, 6);
    auto *top = new QHBoxLayout;
    lblFiles = new QLabel(page);
    lblFiles->setObjectName("lblFiles");
    lblFiles->setWordWrap(true);
    top->addWidget(lblFiles, 1);
    btnAllTypes = new QPushButton(tr("All Types"), page);
    btnAllTypes->setObjectName("btnAllTypes");
    top->addWidget(btnAllTypes);
    btnCountFiles = new QPushButton(tr("Count Files"), page);
    btnCountFiles->setObjectName("btnCountFiles");
    btnCountFiles->setToolTip(tr("Walk the folder again to list its files"));
    top->addWidget(btnCountFiles);
    column->addLayout(top);

    FileRows = new QStandardItemModel(0, FileColumns, this);
    FileRows->setHorizontalHeaderLabels({tr("Size"), tr("Bytes"), tr("Name"), tr("Folder"), tr("Modified")});
    tblFiles = NewTable(page, "tblFiles", FileRows);
    tblFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // Sets the starting order. FillFiles reads the indicator back on each refill, so this order
    // holds until the user clicks another header.
    tblFiles->horizontalHeader()->setSortIndicator(FileSize, Qt::DescendingOrder);
    tblFiles->installEventFilter(this);
    column->addWidget(tblFiles, 1);

    auto *bottom = new QHBoxLayout;
    btnShowMore = new QPushButton(tr("Show more"), page);
    btnShowMore->setObjectName("btnShowMore");
    bottom->addWidget(btnShowMore);
    bottom->addStretch(1);
    btnExportFiles = new QPushButton(tr("Export\u2026"), page);
    btnExportFiles->setObjectName("btnExportFiles");
    bottom->addWidget(btnExportFiles);
    column->addLayout(bottom);
    Pages->addTab(page, tr("Files"));

    connect(btnShowMore, &QPushButton::clicked, this, [this] {
        if (w_.Allows(TRunCommand::BrowsePages))
            ShowMore();
    });
    connect(btnAllTypes, &QPushButton::clicked, this, [this] {
        if (w_.Allows(TRunCommand::BrowsePages))
            ShowType(std::nullopt);
    });
    connect(btnExportFiles, &QPushButton::clicked, this, [this] { ExportFiles(); });
    connect(btnCountFiles, &QPushButton::clicked, this, [this] {
        Trail::Set("CountFilesClick");
        CountFiles();
    });
    // The position is in viewport coordinates, which is why indexAt takes it as it is and the
    // viewport maps it to the screen. A click below the last row gives an invalid index and no
    // menu.
    connect(tblFiles, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = tblFiles->indexAt(at);
        if (index.isValid())
            ShowFileMenu(index.row(), tblFiles->viewport()->mapToGlobal(at));
    });
    connect(tblFiles, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { Open(FilePath(index.row())); });
}

void TFilesPage::BuildTypesPage()
{
    auto *page = new QWidget;
    page->setObjectName("pagTypes");
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(6, 6, 6, 6);
    lblTypes = new QLabel(page);
    lblTypes->setObjectName("lblTypes");
    lblTypes->setWordWrap(true);
    column->addWidget(lblTypes);
    TypeRows = new QStandardItemModel(0, TypeColumns, this);
    TypeRows->setHorizontalHeaderLabels({tr("Type"), tr("Files"), tr("Size"), tr("Bytes"), tr("Share")});
    tblTypes = NewTable(page, "tblTypes", TypeRows);
    // A view does not own its delegates; tblTypes as the parent frees this one.
    tblTypes->setItemDelegateForColumn(TypeShare, new TShareBarDelegate(tblTypes));
    tblTypes->horizontalHeader()->setSortIndicator(TypeBytes, Qt::DescendingOrder);
    tblTypes->installEventFilter(this);
    column->addWidget(tblTypes, 1);
    auto *bottom = new QHBoxLayout;
    btnCountTypeFiles = new QPushButton(tr("Count Files"), page);
    btnCountTypeFiles->setObjectName("btnCountTypeFiles");
    btnCountTypeFiles->setToolTip(btnCountFiles->toolTip());
    column->addWidget(btnCountTypeFiles, 0, Qt::AlignLeft);
    connect(btnCountTypeFiles, &QPushButton::clicked, this, [this] {
        Trail::Set("CountTypeFilesClick");
        CountFiles();
    });
    btnMakeFilter = new QPushButton(tr("Make Filter"), page);
    btnMakeFilter->setObjectName("btnMakeFilter");
    btnMakeFilter->setToolTip(tr("Add a filter for this type to the filter list and count with it"));
    bottom->addWidget(btnMakeFilter);
    bottom->addStretch(1);
    btnExportTypes = new QPushButton(tr("Export\u2026"), page);
    btnExportTypes->setObjectName("btnExportTypes");
    bottom->addWidget(btnExportTypes);
    column->addLayout(bottom);
    Pages->addTab(page, tr("Types"));

    // The table row is not the index into files_.Types once the table is sorted, so the index is
    // read from the row's name item. The range check covers a row that is gone by the time it is
    // used.
    const auto showRow = [this](int row) {
        if (!w_.Allows(TRunCommand::BrowsePages) || row < 0 || row >= TypeRows->rowCount())
            return;
        const int index = TypeRows->item(row, TypeName)->data(kIndexRole).toInt();
        ShowType(files_.Types[static_cast<std::size_t>(index)].Extension);
    };
    connect(tblTypes, &QTableView::doubleClicked, this, [showRow](const QModelIndex &index) { showRow(index.row()); });
    connect(btnMakeFilter, &QPushButton::clicked, this, [this] {
        if (const QModelIndex current = tblTypes->currentIndex(); current.isValid())
            MakeFilter(current.row());
    });
    connect(btnExportTypes, &QPushButton::clicked, this, [this] { ExportTypes(); });
}

// Gives the tables their keyboard commands: Enter on a type lists its files, the Menu key on a
// file opens its menu. Both keys are consumed even when there is no current row, so the table does
// not handle them too.
bool TFilesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == tblTypes && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (const QModelIndex current = tblTypes->currentIndex();
                current.isValid() && w_.Allows(TRunCommand::BrowsePages)) {
                const int index = TypeRows->item(current.row(), TypeName)->data(kIndexRole).toInt();
                ShowType(files_.Types[static_cast<std::size_t>(index)].Extension);
            }
            return true;
        }
        if (watched == tblFiles && key == Qt::Key_Menu) {
            // A key has no pointer position, so the menu opens at the centre of the current cell.
            if (const QModelIndex current = tblFiles->currentIndex(); current.isValid())
                ShowFileMenu(current.row(),
                             tblFiles->viewport()->mapToGlobal(tblFiles->visualRect(current).center()));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Disables the two pages while a run is on, since its end may replace the rows; the bars' tab is
// left alone. When the run ends, the check for an incomplete list is queued.
void TFilesPage::SetRunning(bool running)
{
    for (int page : {FilesPageIndex, TypesPage})
        Pages->widget(page)->setEnabled(!running);
    // Once the window is idle: the run that just ended may still be
    // drawing its bars.
    if (!running)
        QMetaObject::invokeMethod(this, &TFilesPage::CountFilesIfShown, Qt::QueuedConnection);
}

// Asks for a walk when a page that needs the file list is in front and the list is known to be
// incomplete. Nothing is asked when no count was shown, when it was cancelled, or while an earlier
// request is pending. countedByPage_ stops a loop: if the walk this page asked for is still
// incomplete, it is not repeated by itself.
void TFilesPage::CountFilesIfShown()
{
    const int page = Pages->currentIndex();
    if ((page != FilesPageIndex && page != TypesPage) || !counted_ || cancelled_ || !files_.Collected ||
        files_.Complete || countedByPage_ || countAsked_ || !unavailable_.isEmpty())
        return;
    CountFiles();
}

// Runs the count without the cache, because folders answered from the cache bring no file list.
// The user's click and the automatic check both end here.
void TFilesPage::CountFiles()
{
    if (!w_.Allows(TRunCommand::CountFiles))
        return;
    // Set before the request, so that ShowCount finds it even if the run were to end inside
    // RequestRun; taken back when the run is refused.
    countAsked_ = true;
    lblFiles->setText(tr("Counting the files of the folders answered from an earlier count\u2026"));
    lblTypes->setText(lblFiles->text());
    if (!w_.RequestRun({.UseCache = false}))
        countAsked_ = false;
}

// Takes over a finished count. countAsked_ is moved into countedByPage_, so the request is used up
// and the page remembers that this result came from its own walk.
void TFilesPage::ShowCount(const std::string &folder, const TFileSummary &files, bool cancelled, bool keepList)
{
    countedByPage_ = std::exchange(countAsked_, false);
    // The summary, the chosen type and the number of rows stay as they were. The refill is still
    // needed: it puts the real note back over a "Counting" text and updates the buttons that
    // depend on countedByPage_.
    if (keepList && folder == folder_) {
        FillFiles();
        FillTypes();
        return;
    }
    folder_ = folder;
    files_ = files;
    cancelled_ = cancelled;
    counted_ = true;
    unavailable_.clear();
    // A new result starts with the first batch of rows and no type, since the type chosen before
    // may not occur in it.
    rows_ = FirstRows;
    type_.reset();
    FillFiles();
    FillTypes();
}

// Drops the stored result, so that no rows of an earlier folder stay under the reason shown. A
// pending request is forgotten as well.
void TFilesPage::ShowUnavailable(const QString &why)
{
    countAsked_ = countedByPage_ = false;
    folder_.clear();
    files_ = {};
    cancelled_ = false;
    counted_ = false;
    unavailable_ = why;
    type_.reset();
    FillFiles();
    FillTypes();
}

// No value means files of every type, while an empty string means files without an extension, so
// the two must not be mixed up. Choosing a type brings the file table to the front; clearing it
// leaves the tab as it is.
void TFilesPage::ShowType(const std::optional<std::string> &extension)
{
    type_ = extension;
    rows_ = FirstRows;
    FillFiles();
    if (extension)
        Pages->setCurrentIndex(FilesPageIndex);
}

void TFilesPage::ShowMore()
{
    rows_ += FirstRows;
    FillFiles();
}

// The checks run from the strongest reason down, and the first that holds gives the text.
// Incomplete comes before "no file matches", because an incomplete list cannot show that nothing
// matches.
QString TFilesPage::FilesNote() const
{
    if (!unavailable_.isEmpty())
        return unavailable_;
    if (!counted_)
        return tr("Count a folder to see its largest files.");
    if (cancelled_)
        return tr("The count was cancelled: only the files seen until then are listed.");
    if (!files_.Complete)
        return tr("Folders below were answered from an earlier count, which lists no files: "
                  "the list is not complete. Count Files walks the folder again.");
    if (files_.Files == 0)
        return tr("No file matches the filter here.");
    const QString all = QLocale().toString(static_cast<qlonglong>(files_.Files));
    // The type filters the stored largest files and not every matching file, so the note gives
    // both numbers.
    if (type_)
        return tr("Files of type \u201c%1\u201d among the %2 largest of %3 matching files")
            .arg(type_->empty() ? tr("(no extension)") : DisplayText(*type_))
            .arg(QLocale().toString(static_cast<qlonglong>(files_.Largest.size())), all);
    return tr("The largest of %1 matching files").arg(all);
}

// Rebuilds the table from files_.Largest, type_ and rows_, then sets the buttons and the note.
// Calling it again with the same state gives the same rows, so each change of state can simply end
// with it.
void TFilesPage::FillFiles()
{
    // Read before the refill and applied once after it, so the user's chosen order survives and
    // the rows are not sorted as each one is added.
    const int sortColumn = tblFiles->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder order = tblFiles->horizontalHeader()->sortIndicatorOrder();
    FileRows->removeRows(0, FileRows->rowCount());
    int matching = 0;
    for (std::size_t i = 0; i < files_.Largest.size(); ++i) {
        const TLargeFile &file = files_.Largest[i];
        const auto [name, folder] = NameAndFolder(file.Path);
        // The file's extension is folded but *type_ is compared as it stands, so type_ must hold
        // an extension in folded form.
        if (type_ && FoldExtension(ExtensionOf(name)) != *type_)
            continue;
        // Counting goes on past the limit to learn whether more rows exist: were rows_ 100 with
        // 250 matches, 100 rows are added, matching ends at 250 and Show more is enabled. The
        // limit cuts in the order of files_.Largest, so sorting by another column reorders just
        // the rows already shown.
        if (++matching > rows_)
            continue;
        const QString nameText = DisplayText(name), folderText = DisplayText(folder);
        QList<QStandardItem *> row{
            Item(SizeText(file.Bytes), static_cast<qlonglong>(file.Bytes), Qt::AlignRight),
            Item(QLocale().toString(static_cast<qlonglong>(file.Bytes)), static_cast<qlonglong>(file.Bytes),
                 Qt::AlignRight),
            Item(Shown(nameText), nameText),
            Item(Shown(folderText), folderText),
            Item(IsoDateText(file.Modified), static_cast<qlonglong>(file.Modified)),
        };
        // The link from a sorted row back to files_.Largest; FilePath reads it from this same
        // column.
        row[FileSize]->setData(static_cast<int>(i), kIndexRole);
        const QString whole = DisplayText(JoinPath(folder_, file.Path));
        row[FileName]->setToolTip(whole);
        // The name cell has the whole path in any case; the folder cell needs it when its text was
        // elided.
        if (folderText.size() > ShownChars)
            row[FileFolder]->setToolTip(whole);
        FileRows->appendRow(row);
    }
    tblFiles->sortByColumn(sortColumn, order);
    tblFiles->resizeColumnsToContents();
    btnShowMore->setEnabled(matching > rows_);
    btnShowMore->setVisible(counted_);
    btnAllTypes->setVisible(type_.has_value());
    // Also after a walk this page asked for was cancelled: the list is
    // the cache's again only when the user says so.
    btnCountFiles->setVisible(counted_ && files_.Collected && !files_.Complete && (!cancelled_ || countedByPage_));
    // isVisibleTo gives the button's own setting. isVisible would be false whenever the Files tab
    // is behind another, and this button would then vanish just when the Types tab is in front.
    btnCountTypeFiles->setVisible(btnCountFiles->isVisibleTo(btnCountFiles->parentWidget()));
    btnExportFiles->setEnabled(FileRows->rowCount() > 0);
    lblFiles->setText(FilesNote());
}

// Same scheme as FillFiles, but without a row limit or type filter. files_ must not change without
// a refill, as the rows hold indexes into files_.Types.
void TFilesPage::FillTypes()
{
    const int sortColumn = tblTypes->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder order = tblTypes->horizontalHeader()->sortIndicatorOrder();
    TypeRows->removeRows(0, TypeRows->rowCount());
    for (std::size_t i = 0; i < files_.Types.size(); ++i) {
        const TFileType &type = files_.Types[i];
        // A fraction of the bytes of all matching files: 250 of 1000 gives 0.25, shown as 25.0
        // with one decimal. With no bytes at all it is 0, which avoids a division by zero.
        const double share = files_.Bytes > 0 ? static_cast<double>(type.Bytes) / static_cast<double>(files_.Bytes) : 0;
        const QString label = type.Extension.empty() ? tr("(no extension)") : DisplayText(type.Extension);
        QList<QStandardItem *> row{
            Item(label, label),
            Item(QLocale().toString(static_cast<qlonglong>(type.Count)), static_cast<qlonglong>(type.Count),
                 Qt::AlignRight),
            Item(SizeText(type.Bytes), static_cast<qlonglong>(type.Bytes), Qt::AlignRight),
            Item(QLocale().toString(static_cast<qlonglong>(type.Bytes)), static_cast<qlonglong>(type.Bytes),
                 Qt::AlignRight),
            Item(QLocale().toString(share * 100, 'f', 1) + " %", share, Qt::AlignRight),
        };
        row[TypeName]->setData(static_cast<int>(i), kIndexRole);
        row[TypeShare]->setData(share, Qt::UserRole);
        TypeRows->appendRow(row);
    }
    tblTypes->sortByColumn(sortColumn, order);
    tblTypes->resizeColumnsToContents();
    // Fitting to the contents measures the cell's text, so a minimum width leaves room for the
    // bar.
    tblTypes->setColumnWidth(TypeShare, std::max(tblTypes->columnWidth(TypeShare), 140));
    btnMakeFilter->setEnabled(TypeRows->rowCount() > 0);
    btnExportTypes->setEnabled(TypeRows->rowCount() > 0);
    if (!unavailable_.isEmpty())
        lblTypes->setText(unavailable_);
    else if (!counted_)
        lblTypes->setText(tr("Count a folder to see its files by type."));
    else if (cancelled_ || !files_.Complete)
        lblTypes->setText(FilesNote());
    else
        lblTypes->setText(tr("%1 matching files, %2").arg(QLocale().toString(static_cast<qlonglong>(files_.Files)),
                                                          SizeText(files_.Bytes)));
}

// Full path of the file in a table row as now sorted, or an empty string when the row does not
// exist.
std::string TFilesPage::FilePath(int row) const
{
    if (row < 0 || row >= FileRows->rowCount())
        return {};
    // The index is valid because the table is refilled whenever files_ is replaced.
    const int index = FileRows->item(row, FileSize)->data(kIndexRole).toInt();
    return JoinPath(folder_, files_.Largest[static_cast<std::size_t>(index)].Path);
}
