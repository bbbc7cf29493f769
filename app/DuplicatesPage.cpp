/*
 * Runs the Duplicates page: it searches the working folder for files with equal contents and shows
 * the extra copies by folder and by group. FindDuplicates lists the files, compares their contents
 * and stores the result together with the folder and filter it belongs to. FillFolders and
 * ShowFolder then derive both trees from that result and from kept_, which holds one kept copy's
 * index per group. Changing a kept copy refills both trees, and a result that no longer matches
 * the window is forgotten when the page is opened.
 */
#include "DuplicatesPage.h"

#include "DiskActs.h"
#include "DisplayText.h"
#include "DuplicateCandidates.h"
#include "DuplicateFolders.h"
#include "FolderScanner.h"
#include "NumberTexts.h"
#include "PathHold.h"
#include "ShareBarDelegate.h"
#include "WalkThreads.h"
#include "WindowPort.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

// The numbering starts after Qt::UserRole, which the share column uses for its fraction.
constexpr int kPathRole = Qt::UserRole + 1;  // a folder's relative path
constexpr int kGroupRole = Qt::UserRole + 2; // a row's group, by index
constexpr int kCopyRole = Qt::UserRole + 3;  // a copy row's copy, by index

QTreeView *NewTree(QWidget *parent, const char *name, QStandardItemModel *model)
{
    auto *tree = new QTreeView(parent);
    tree->setObjectName(name);
    tree->setModel(model);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setUniformRowHeights(true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A single section's mode can be set only once the section exists, so the model must come with
    // its columns already made.
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    return tree;
}

QString Modified(std::int64_t ns)
{
    // Whole seconds are enough for the short format; the division drops the nanoseconds.
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(ns / 1'000'000'000), QLocale::ShortFormat);
}

} // namespace

TDuplicatesPage::TDuplicatesPage(TWindowPort &window, QTabWidget *pages) : QObject(&window.Window()), w_(window)
{
    Build(pages);
    Confirm = [this](const QString &question, const QString &details) {
        QMessageBox box(QMessageBox::Question, tr("Duplicates"), question, QMessageBox::Cancel, &w_.Window());
        box.setObjectName("CopiesConfirmation");
        box.setInformativeText(details);
        QPushButton *act = box.addButton(tr("Go Ahead"), QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        // Only the Go Ahead button counts as consent. Escape and the close box end as Cancel,
        // which is also the default button, so a stray Enter does not start anything.
        return box.clickedButton() == act;
    };
    // Needs the widgets made by Build, and sets the first text and the state of the buttons.
    SayWhatWasFound();
}

void TDuplicatesPage::Build(QTabWidget *pages)
{
    // Made without a parent; addTab below hands it to the tab widget, which then owns it and the
    // widgets inside it.
    Page = new QWidget;
    Page->setObjectName("pagDuplicates");
    auto *column = new QVBoxLayout(Page);
    column->setContentsMargins(6, 6, 6, 6);
    auto *top = new QHBoxLayout;
    lblDuplicates = new QLabel(Page);
    lblDuplicates->setObjectName("lblDuplicates");
    lblDuplicates->setWordWrap(true);
    top->addWidget(lblDuplicates, 1);
    btnFindDuplicates = new QPushButton(tr("Find Duplicates"), Page);
    btnFindDuplicates->setObjectName("btnFindDuplicates");
    btnFindDuplicates->setToolTip(tr("Read the matching files under the folder and find those with equal contents"));
    top->addWidget(btnFindDuplicates);
    column->addLayout(top);

    // The folders above their groups: a group's paths need the page's width.
    auto *split = new QSplitter(Qt::Vertical, Page);
    FolderRows = new QStandardItemModel(0, FolderColumns, this);
    FolderRows->setHorizontalHeaderLabels({tr("Folder"), tr("Reclaimable"), tr("Share")});
    tvDuplicateFolders = NewTree(split, "tvDuplicateFolders", FolderRows);
    tvDuplicateFolders->setItemDelegateForColumn(FolderShare, new TShareBarDelegate(tvDuplicateFolders));
    // The share's bar beside its figure: as wide as the Types page's.
    tvDuplicateFolders->header()->setSectionResizeMode(FolderShare, QHeaderView::Fixed);
    tvDuplicateFolders->header()->resizeSection(FolderShare, 140);
    GroupRows = new QStandardItemModel(0, GroupColumns, this);
    GroupRows->setHorizontalHeaderLabels({tr("Copies (the checked one stays)"), tr("Size"), tr("Modified")});
    tvDuplicateGroups = NewTree(split, "tvDuplicateGroups", GroupRows);
    tvDuplicateGroups->setSelectionMode(QAbstractItemView::ExtendedSelection);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    column->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    btnTrashCopies = new QPushButton(tr("Move Extra Copies to Trash"), Page);
    btnTrashCopies->setObjectName("btnTrashCopies");
    btnLinkCopies = new QPushButton(tr("Replace with Hard Links"), Page);
    btnLinkCopies->setObjectName("btnLinkCopies");
    btnLinkCopies->setToolTip(tr("The copies become names of the one kept: a change to one of them is then a "
                                 "change to all"));
    btnCloneCopies = new QPushButton(tr("Replace with Clones"), Page);
    btnCloneCopies->setObjectName("btnCloneCopies");
    btnCloneCopies->setToolTip(tr("The copies share the kept one's blocks until one of them is written to"));
    btnUndoTrash = new QPushButton(tr("Undo"), Page);
    btnUndoTrash->setObjectName("btnUndoTrash");
    // A hidden button's shortcut does not fire, so the key works for this button only while
    // SayWhatWasFound keeps it visible and the page is shown.
    btnUndoTrash->setShortcut(QKeySequence::Undo);
    for (QPushButton *button : {btnTrashCopies, btnLinkCopies, btnCloneCopies, btnUndoTrash})
        bottom->addWidget(button);
    bottom->addStretch(1);
    column->addLayout(bottom);

    pages->addTab(Page, tr("Duplicates"));
    pages->setTabToolTip(pages->indexOf(Page), tr("The matching files with equal contents (Ctrl+4)"));
    // Owned by the window and not by the page, because a shortcut of a hidden page would not fire
    // and the key is meant to bring the page up.
    auto *key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_4), &w_.Window());
    connect(key, &QShortcut::activated, this, [this, pages] {
        if (w_.Allows(TRunCommand::SwitchPage))
            pages->setCurrentWidget(Page);
    });
    // An outdated result is dropped when the user comes to the page, not at the moment the folder
    // or filter changes. Until then HintFor makes the same check itself and stays silent.
    connect(pages, &QTabWidget::currentChanged, this, [this, pages] {
        if (pages->currentWidget() == Page && !StillShown())
            Forget({});
    });

    connect(btnFindDuplicates, &QPushButton::clicked, this, &TDuplicatesPage::FindDuplicates);
    connect(btnTrashCopies, &QPushButton::clicked, this, [this] { ActOnChosen(TCopyAct::Trash); });
    connect(btnLinkCopies, &QPushButton::clicked, this, [this] { ActOnChosen(TCopyAct::HardLink); });
    connect(btnCloneCopies, &QPushButton::clicked, this, [this] { ActOnChosen(TCopyAct::Clone); });
    connect(btnUndoTrash, &QPushButton::clicked, this, &TDuplicatesPage::UndoTrash);
    // The selection model was created by setModel in NewTree. Giving the tree another model would
    // replace it and leave this connection behind. Refilling the tree clears the current row,
    // which arrives as an invalid index and is ignored, so shownFolder_ survives the refill.
    connect(tvDuplicateFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && w_.Allows(TRunCommand::BrowsePages))
                    ShowFolder(current.siblingAtColumn(FolderName).data(kPathRole).toString().toStdString());
            });
    // Checking a copy keeps it; unchecking the one kept changes nothing.
    // Queued: the rows are made again, and the item that changed is one.
    connect(GroupRows, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        // Rows being filled in are not the user's clicks, and a top-level row is a group's
        // heading, which has no parent item and no copy to keep.
        if (filling_ || !item->parent())
            return;
        // The indexes are read now because the item may be gone when the queued call runs.
        // KeepCopy checks them again, as the result may have changed in between.
        const std::size_t group = item->data(kGroupRole).toULongLong(), copy = item->data(kCopyRole).toULongLong();
        const bool keep = item->checkState() == Qt::Checked;
        QMetaObject::invokeMethod(
            this, [this, group, copy, keep] { keep ? KeepCopy(group, copy) : FillGroups(); }, Qt::QueuedConnection);
    });
}

bool TDuplicatesPage::StillShown() const
{
    // With no result held there is nothing to be outdated, so an empty folder_ counts as still
    // shown. Otherwise the window must show a live folder, not a saved scan, with the same path
    // and the same filter as the search had.
    return folder_.empty() || (!w_.ShownScan() && folder_ == w_.WorkingFolder() && filter_ == w_.ActiveFilter());
}

void TDuplicatesPage::Forget(const QString &why)
{
    // The state is emptied before the trees are refilled, as both are built from it. lastTrashed_
    // is left alone, so Undo stays on offer after the result has gone.
    folder_.clear();
    filter_.clear();
    result_ = {};
    kept_.clear();
    listed_.clear();
    shownFolder_.clear();
    FillFolders();
    FillGroups();
    // Writes the standard text first; a given reason then replaces it, so the order matters.
    SayWhatWasFound();
    if (!why.isEmpty())
        lblDuplicates->setText(why);
}

void TDuplicatesPage::FindDuplicates()
{
    if (!w_.Allows(TRunCommand::CountFiles))
        return;
    if (w_.ShownScan()) {
        Forget(tr("A saved scan holds no contents to compare: open the folder on its own disk to find duplicates."));
        return;
    }
    // Taken once, so that the listing, the comparison and the stored result all refer to the same
    // folder and filter.
    const std::string folder = w_.WorkingFolder(), filter = w_.ActiveFilter();
    TDuplicateResult result;
    // listed tells a search stopped while listing from one that got as far as comparing; complete
    // carries the gaps of the listing to the final message.
    bool complete = true, listed = false;
    TDuplicateProgress progress;
    const bool finished = w_.WhileBusy(TRunState::Counting, tr("Finding duplicates\u2026"), [&](const auto &tick) {
        // The walk's own rules (filter, links, other file systems, folders
        // that do not answer), with nothing taken from the cache: it holds
        // totals, not the files.
        TFolderScanner scanner;
        scanner.OneFileSystem = w_.Scanner().OneFileSystem;
        scanner.StallTimeout = w_.Scanner().StallTimeout;
        scanner.KeepTotals = false;
        auto candidates = std::make_shared<TDuplicateCandidates>(folder);
        scanner.Sinks.push_back(candidates);
        scanner.ProcessMessages = [&] {
            // A false answer from tick is the request to stop. The scanner is only flagged here,
            // and its return is followed by a check of the same flag.
            if (!tick(tr("Listing the files"), DisplayText(folder)))
                scanner.CancelRequested = true;
        };
        scanner.GetDirspan(folder, false, filter, w_.ShownMeasure());
        if (scanner.CancelRequested)
            return;
        listed = true;
        complete = candidates->Complete();
        const int root = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0)
            return;
        // Atomic, since the comparison gets worker threads in its options and the flag is set from
        // the Waiting callback.
        std::atomic<bool> cancel{false};
        TDuplicateOptions options;
        options.Threads = DefaultWalkThreads(folder);
        options.StallTimeout = w_.StallLimit();
        options.ThreadFactory = ThreadFactory;
        options.Waiting = [&] {
            if (!tick(tr("%1 of %2 read").arg(SizeText(static_cast<Size>(progress.Read.load())),
                                              SizeText(static_cast<Size>(progress.ToRead.load()))),
                      DisplayText(folder)))
                cancel = true;
        };
        // The leading colons pick the free function; without them the member of the same name
        // would hide it.
        result = ::FindDuplicates(root, candidates->Take(), options, progress, cancel);
        ::close(root);
    });
    // A stopped search leaves no partial groups, and the result of an earlier search goes as well.
    // Partial groups would pass for the whole answer.
    if (!finished || !listed || result.Cancelled) {
        Forget(tr("The search was cancelled."));
        return;
    }
    folder_ = folder;
    filter_ = filter;
    result_ = std::move(result);
    // One entry per group, all at index 0 to begin with. FillFolders and FillGroups index kept_ by
    // group without a check, so it must always be resized together with result_.Groups.
    kept_.assign(result_.Groups.size(), 0);
    // Ends the chance to undo what was trashed before this search. It has to precede
    // SayWhatWasFound, which hides the Undo button when the list is empty.
    lastTrashed_.clear();
    FillFolders();
    // The empty path is the folder searched itself, so all groups with an extra copy are listed at
    // first.
    ShowFolder({});
    // Sets the whole label, so the remark about unlisted files can be added only afterwards.
    SayWhatWasFound();
    if (!complete)
        lblDuplicates->setText(lblDuplicates->text() + " " + tr("Some files could not be listed."));
}

void TDuplicatesPage::SayWhatWasFound()
{
    const bool found = !folder_.empty() && !result_.Groups.empty();
    for (QPushButton *button : {btnTrashCopies, btnLinkCopies, btnCloneCopies})
        button->setEnabled(found);
    btnUndoTrash->setVisible(!lastTrashed_.empty());
    // Opened just to ask whether the folder can hold clones. With no folder, or one that cannot be
    // opened, fd is negative and the clone button stays hidden.
    int fd = folder_.empty() ? -1 : ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    btnCloneCopies->setVisible(fd >= 0 && CanClone(fd));
    if (fd >= 0)
        ::close(fd);
    if (folder_.empty()) {
        lblDuplicates->setText(tr("Find Duplicates reads the matching files under the folder and groups those "
                                  "whose contents are equal."));
        return;
    }
    // The empty case needs its own sentence, because a search that found nothing still has a
    // folder_ and gets past the return above.
    QString text = result_.Groups.empty()
                       ? tr("No two matching files have equal contents.")
                       : tr("Groups of copies: %1, reclaimable: %2.")
                             .arg(CountText(static_cast<std::int64_t>(result_.Groups.size())),
                                  SizeText(result_.Reclaimable()));
    QStringList notes;
    if (!result_.Notes.empty()) {
        text += " " + tr("Left out, as they could not be read or changed while they were: %1 files.")
                          .arg(CountText(static_cast<std::int64_t>(result_.Notes.size())));
        // Which, and why: the first of them on the label's tool tip.
        for (std::size_t i = 0; i < result_.Notes.size() && i < 30; ++i) {
            const TDuplicateNote &note = result_.Notes[i];
            // The reason is tested before the error number: a file that changed while being read
            // is named as such, whatever Error holds. A timeout gets plainer words than the
            // system's own text.
            const QString why = note.Why == TContentReadEnd::Changed ? tr("changed")
                                : note.Error == ETIMEDOUT            ? tr("did not answer")
                                                                     : QString::fromLocal8Bit(std::strerror(note.Error));
            notes << DisplayText(note.Path) + ": " + why;
        }
    }
    lblDuplicates->setText(text);
    lblDuplicates->setToolTip(notes.join('\n'));
}

QString TDuplicatesPage::HintFor(const std::string &barPath) const
{
    if (folder_.empty() || !StillShown())
        return {};
    std::pair<std::size_t, Size> below{0, 0};
    // A bar whose path is a star and the folder stands for the files lying directly in it.
    // byFolder_ has no such entry, as its "" covers everything below too, so these files are
    // totalled apart in loose_.
    if (barPath == "*" + folder_) {
        below = loose_;
    } else if (HoldsPathBelow(folder_, barPath)) {
        // Relative to the folder searched, which may be "/" itself.
        const auto found = byFolder_.find(barPath.substr(folder_.size() + (folder_.ends_with('/') ? 0 : 1)));
        if (found != byFolder_.end())
            below = found->second;
    }
    // Folders without an extra copy have no entry in byFolder_ and end here too, so their bars get
    // no extra line.
    if (below.first == 0)
        return {};
    return tr("%1 duplicates, %2 reclaimable").arg(CountText(static_cast<std::int64_t>(below.first)),
                                                     SizeText(below.second));
}

void TDuplicatesPage::FillFolders()
{
    // Everything derived is cleared before the early return, so Forget leaves neither rows nor
    // figures for HintFor behind.
    FolderRows->removeRows(0, FolderRows->rowCount());
    byFolder_.clear();
    loose_ = {0, 0};
    if (folder_.empty())
        return;
    const std::vector<TReclaimableFolder> folders = ReclaimableFolders(result_, kept_);
    for (const TReclaimableFolder &folder : folders)
        byFolder_[folder.Path] = {folder.Copies, folder.Bytes};
    // A relative path without a slash is a file directly in the folder searched. The kept copy is
    // left out, so loose_ follows the same rule as the folder totals.
    for (std::size_t g = 0; g < result_.Groups.size(); ++g)
        for (std::size_t c = 0; c < result_.Groups[g].Copies.size(); ++c)
            if (c != kept_[g] && result_.Groups[g].Copies[c].Path.find('/') == std::string::npos) {
                ++loose_.first;
                loose_.second += result_.Groups[g].Bytes;
            }
    if (folders.empty())
        return;
    // The first entry is the folder searched, whose bytes include all the others. Shares are
    // therefore parts of everything reclaimable: 30 of 120 bytes shows as 25.0 %.
    const double total = static_cast<double>(folders.front().Bytes);
    std::map<std::string, QStandardItem *> items;
    for (const TReclaimableFolder &folder : folders) {
        const std::size_t slash = folder.Path.rfind('/');
        const std::string name = folder.Path.empty() ? folder_ : folder.Path.substr(slash == std::string::npos ? 0 : slash + 1);
        auto *nameItem = new QStandardItem(DisplayText(name));
        nameItem->setData(DisplayText(folder.Path), kPathRole);
        auto *bytes = new QStandardItem(SizeText(folder.Bytes));
        bytes->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Groups of empty files would make the total zero, and the share is then 0 instead of a
        // division by zero.
        const double share = total > 0 ? static_cast<double>(folder.Bytes) / total : 0;
        auto *shareItem = new QStandardItem(QStringLiteral("%1 %").arg(share * 100, 0, 'f', 1));
        shareItem->setData(share, Qt::UserRole);
        const QList<QStandardItem *> row{nameItem, bytes, shareItem};
        if (folder.Path.empty()) {
            FolderRows->appendRow(row);
        } else {
            const std::size_t cut = folder.Path.rfind('/');
            // ReclaimableFolders puts each folder before those below it, so the parent's item is
            // already in the map. In another order at() would throw.
            items.at(cut == std::string::npos ? std::string() : folder.Path.substr(0, cut))->appendRow(row);
        }
        // Children hang on the item of the first column, which is the one a tree view expands.
        items[folder.Path] = nameItem;
    }
    // Opens the root alone, so its direct subfolders show and deeper ones stay folded.
    tvDuplicateFolders->expandToDepth(0);
}

void TDuplicatesPage::ShowFolder(const std::string &relative)
{
    shownFolder_ = relative;
    // GroupsIn is asked again on each call, since which copies are extra depends on kept_.
    listed_ = folder_.empty() ? std::vector<std::size_t>() : GroupsIn(result_, kept_, relative);
    FillGroups();
}

void TDuplicatesPage::FillGroups()
{
    // Keeps the itemChanged handler from taking the rows made here for the user's own checks. It
    // must be lowered again at the end, or later clicks would be ignored.
    filling_ = true;
    GroupRows->removeRows(0, GroupRows->rowCount());
    for (const std::size_t g : listed_) {
        const TDuplicateGroup &group = result_.Groups[g];
        auto *head = new QStandardItem(tr("Copies: %1, reclaimable: %2")
                                           .arg(CountText(static_cast<std::int64_t>(group.Copies.size())),
                                                SizeText(group.Reclaimable())));
        head->setData(static_cast<qulonglong>(g), kGroupRole);
        auto *size = new QStandardItem(SizeText(group.Bytes));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        GroupRows->appendRow({head, size, new QStandardItem});
        for (std::size_t c = 0; c < group.Copies.size(); ++c) {
            auto *path = new QStandardItem(DisplayText(group.Copies[c].Path));
            path->setCheckable(true);
            // The check marks are drawn from kept_ alone. This is why a refill restores the mark
            // when the user unchecks the copy being kept.
            path->setCheckState(c == kept_[g] ? Qt::Checked : Qt::Unchecked);
            path->setData(static_cast<qulonglong>(g), kGroupRole);
            path->setData(static_cast<qulonglong>(c), kCopyRole);
            path->setToolTip(DisplayText(JoinPath(folder_, group.Copies[c].Path)));
            head->appendRow({path, new QStandardItem, new QStandardItem(Modified(group.Copies[c].ModifiedNs))});
        }
    }
    tvDuplicateGroups->expandAll();
    filling_ = false;
}

void TDuplicatesPage::KeepCopy(std::size_t group, std::size_t copy)
{
    if (group >= result_.Groups.size() || copy >= result_.Groups[group].Copies.size() ||
        !w_.Allows(TRunCommand::BrowsePages)) {
        FillGroups(); // as it was
        return;
    }
    // Which copies are extra has now changed, so both trees are rebuilt. With copies "a/x" and
    // "b/x", keeping the second moves the reclaimable bytes from "b" to "a", and the group leaves
    // the list if "b" is the folder shown.
    kept_[group] = copy;
    FillFolders();
    ShowFolder(shownFolder_);
}

std::vector<std::size_t> TDuplicatesPage::ChosenGroups() const
{
    std::vector<std::size_t> chosen;
    for (const QModelIndex &index : tvDuplicateGroups->selectionModel()->selectedRows()) {
        // Headings and copy rows both carry their group's index, so selecting a heading and two of
        // its copies still gives that group once.
        const std::size_t g = index.data(kGroupRole).toULongLong();
        if (std::find(chosen.begin(), chosen.end(), g) == chosen.end())
            chosen.push_back(g);
    }
    // With nothing selected, all groups listed for the shown folder are meant, not all groups of
    // the result.
    return chosen.empty() ? listed_ : chosen;
}
