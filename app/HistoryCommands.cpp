// The count history's commands: Show Changes, Sort by Change, Compare
// With…, Keep History and Forget History, and its one message.
#include "MainWindow.h"

#include "CountChange.h"
#include "CountDates.h"
#include "DisplayText.h"
#include "RoutineTrail.h"
#include "WindowHistory.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

namespace {

// "3 Dec 2026, 14:05", with the seconds where two counts share a minute and
// a number where even they do (the hour repeated when the clocks go back):
// the list is chosen from by its texts, so no two may be the same.
QStringList CountChoiceTexts(const std::vector<TCountTime> &times)
{
    // The text at position i belongs to times[i]. CompareWithClick turns a chosen text back into a
    // time by its position, so the order must not change.
    QStringList texts;
    for (const TCountTime time : times)
        texts << CountDateDisplay(time) + ", " + QDateTime::fromSecsSinceEpoch(time).toString("HH:mm");
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts.count(texts[i]) > 1) {
            // A copy, because the inner loop changes texts[i] itself first. Two counts at 14:05:10
            // and 14:05:40 both read 14:05 and get ":10" and ":40"; at the next i they no longer
            // match.
            const QString minute = texts[i];
            for (qsizetype j = i; j < texts.size(); ++j)
                if (texts[j] == minute)
                    texts[j] += QDateTime::fromSecsSinceEpoch(times[static_cast<std::size_t>(j)]).toString(":ss");
        }
    // The first of several equal texts stays as it is and the later ones are numbered from 2:
    // three equal ones end as plain, " (2)" and " (3)".
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1, n = 2; j < texts.size(); ++j)
            if (texts[j] == texts[i])
                texts[j] += QString(" (%1)").arg(n++);
    return texts;
}

} // namespace

// Creates the history and the label for its messages. It must run before the other commands here,
// as they use both without checking for null.
void TfrmDirspan::BuildHistory(const TOptions &options)
{
    TWindowHistory::TOptions historyOptions;
    historyOptions.File = options.HistoryFile;
    historyOptions.SettingsFile = options.HistorySettingsFile;
    // Copied only when one is given, so that an empty clock does not replace the default in
    // TWindowHistory's options.
    if (options.HistoryClock)
        historyOptions.Clock = options.HistoryClock;
    historyOptions.RecordThreadFactory = options.HistoryThreadFactory;
    CountHistory = new TWindowHistory(historyOptions, this);
    CountHistory->setObjectName("CountHistory");

    // Hidden until there is something to tell: a Fault from the history, or a failed Forget in
    // ForgetHistoryClick.
    lblHistoryMessage = new QLabel(this);
    lblHistoryMessage->setObjectName("lblHistoryMessage");
    lblHistoryMessage->setWordWrap(true);
    lblHistoryMessage->hide();
    if (auto *column = qobject_cast<QBoxLayout *>(layout()))
        column->addWidget(lblHistoryMessage);
    connect(CountHistory, &TWindowHistory::Fault, this, [this](const QString &message) {
        lblHistoryMessage->setText(message);
        lblHistoryMessage->show();
    });
}

// The check marks are taken from CountHistory as the items are added. The handlers turn over the
// state in CountHistory and do not read the item's mark. They hang on triggered, which setChecked
// does not emit, so setting a mark runs no command.
void TfrmDirspan::AddHistoryItems(QMenu &menu)
{
    menu.addSeparator();
    QAction *showChanges = menu.addAction(tr("Show Changes"));
    showChanges->setObjectName("actShowChanges");
    showChanges->setCheckable(true);
    showChanges->setChecked(CountHistory->ShowChanges());
    connect(showChanges, &QAction::triggered, this, Guarded([this] { ShowChangesClick(); }));

    QAction *sortByChange = menu.addAction(tr("Sort by Change"));
    sortByChange->setObjectName("actSortByChange");
    sortByChange->setCheckable(true);
    sortByChange->setChecked(CountHistory->SortByChange());
    connect(sortByChange, &QAction::triggered, this, Guarded([this] { SortByChangeClick(); }));

    QAction *compareWith = menu.addAction(tr("Compare With…"));
    compareWith->setObjectName("actCompareWith");
    connect(compareWith, &QAction::triggered, this, Guarded([this] { CompareWithClick(); }));

    QAction *keep = menu.addAction(tr("Keep History"));
    keep->setObjectName("actKeepHistory");
    keep->setCheckable(true);
    keep->setChecked(CountHistory->Recording());
    connect(keep, &QAction::triggered, this, Guarded([this] { KeepHistoryClick(); }));

    QAction *forget = menu.addAction(tr("Forget History"));
    forget->setObjectName("actForgetHistory");
    connect(forget, &QAction::triggered, this, Guarded([this] { ForgetHistoryClick(); }));
}

// Together with SortByChangeClick this keeps one rule: sorting by change is on only while changes
// are shown. Here, turning the changes off turns the sorting off too.
void TfrmDirspan::ShowChangesClick()
{
    Trail::Set("ShowChangesClick");
    if (!Allows(TCommand::ChangeView))
        return;
    CountHistory->SetShowChanges(!CountHistory->ShowChanges());
    // Sort by Change shows the changes: off together.
    if (!CountHistory->ShowChanges() && CountHistory->SortByChange())
        CountHistory->SetSortByChange(false);
    RefreshFilterList();
    actFindSizes->trigger();
}

void TfrmDirspan::SortByChangeClick()
{
    Trail::Set("SortByChangeClick");
    if (!Allows(TCommand::ChangeView))
        return;
    // The other half of the rule: turning the sorting on turns the changes on, while turning it
    // off leaves them shown.
    CountHistory->SetSortByChange(!CountHistory->SortByChange());
    if (CountHistory->SortByChange())
        CountHistory->SetShowChanges(true);
    RefreshFilterList();
    actFindSizes->trigger();
}

// Only switches recording. It does not trigger actFindSizes, as the two view commands above do.
void TfrmDirspan::KeepHistoryClick()
{
    Trail::Set("KeepHistoryClick");
    if (!Allows(TCommand::KeepHistory))
        return;
    CountHistory->SetRecording(!CountHistory->Recording());
    RefreshFilterList();
}

// Offers the earlier counts of this folder, filter and measure, and keeps the answer in
// compareChoice_ for ChosenEarlierCount. The dialog is opened without waiting, so the answer
// arrives in the lambda after this method has returned.
void TfrmDirspan::CompareWithClick()
{
    Trail::Set("CompareWithClick");
    if (!Allows(TCommand::ChangeView))
        return;
    // The history is asked with the form of the filter that CacheFilter gives, but compareChoice_
    // keeps the string as it is here. ChosenEarlierCount compares with that one, so it must be
    // passed the same form.
    const std::string filter = GetActiveFilterString();
    const std::vector<TCountTime> times =
        CountHistory->EarlierCounts(WorkingPath, Engine.CacheFilter(filter), Measure, CountHistory->Now());
    // "The last count" takes position 0, so position n in the list stands for times[n - 1].
    const QStringList choices = QStringList{tr("The last count")} + CountChoiceTexts(times);
    auto *dialog = new QInputDialog(this);
    dialog->setObjectName("CompareWithDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Compare With"));
    dialog->setLabelText(times.empty() ? tr("This folder has no earlier count with this filter.")
                                       : tr("Compare the bars with the count of:"));
    dialog->setComboBoxItems(choices);
    dialog->setComboBoxEditable(false);
    // Selects the choice made before, if it was for the same folder, filter and measure and its
    // count still exists: a time found at index 2 selects entry 3. Otherwise entry 0 stays
    // selected.
    int current = 0;
    if (compareChoice_ && compareChoice_->Path == WorkingPath && compareChoice_->Filter == filter &&
        compareChoice_->Measure == Measure) {
        const auto found = std::find(times.begin(), times.end(), compareChoice_->Time);
        if (found != times.end())
            current = static_cast<int>(found - times.begin()) + 1;
    }
    dialog->setTextValue(choices[current]);
    // Folder, filter and measure are captured by value, so the answer applies to what the list was
    // made for, even if the window has since moved on.
    connect(dialog, &QInputDialog::textValueSelected, this,
            Guarded([this, choices, times, filter, path = WorkingPath, measure = Measure](const QString &choice) {
                // The dialog may have been answered while a run had started.
                if (!Allows(TCommand::ChangeView))
                    return;
                // Looking up by text works because CountChoiceTexts makes the texts differ.
                // Position 0, or -1 for a text not in the list, clears the choice; position 3
                // takes times[2].
                const qsizetype index = choices.indexOf(choice);
                if (index <= 0)
                    compareChoice_.reset();
                else
                    compareChoice_ = TCompareChoice{path, filter, measure, times[static_cast<std::size_t>(index - 1)]};
                // A change to look at is shown.
                if (!CountHistory->ShowChanges()) {
                    CountHistory->SetShowChanges(true);
                    RefreshFilterList();
                }
                actFindSizes->trigger();
            }));
    dialog->open();
}

// Asks first and acts only in the finished handler. Cancel is the default button, so pressing
// Enter at once deletes nothing.
void TfrmDirspan::ForgetHistoryClick()
{
    Trail::Set("ForgetHistoryClick");
    if (!Allows(TCommand::ForgetHistory))
        return;
    auto *question = new QMessageBox(QMessageBox::Question, windowTitle(), tr("Forget every count kept so far?"),
                                     QMessageBox::Yes | QMessageBox::Cancel, this);
    question->setObjectName("ForgetHistoryQuestion");
    question->setInformativeText(
        tr("The changes since earlier counts can no longer be shown. The history file is deleted: %1")
            .arg(DisplayText(CountHistory->File())));
    question->setDefaultButton(QMessageBox::Cancel);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // finished arrives however the box is closed, so any result but Yes is dropped. The permission
    // is asked for again because the window's state may have changed while the question stood
    // open.
    connect(question, &QMessageBox::finished, this, Guarded([this](int result) {
                if (result != QMessageBox::Yes || !Allows(TCommand::ForgetHistory))
                    return;
                QString error;
                if (!CountHistory->Forget(error)) {
                    lblHistoryMessage->setText(tr("The count history could not be deleted: %1").arg(error));
                    lblHistoryMessage->show();
                }
                // The choice may name a count that has just been forgotten. It is dropped and the
                // sizes are asked for again whether or not the deletion worked.
                compareChoice_.reset();
                actFindSizes->trigger();
            }));
    question->open();
}

// The choice holds only for the folder, filter and measure it was made with; for others there is
// none. It is not cleared on a mismatch, so coming back to that folder with the same filter and
// measure brings it back.
std::optional<TCountTime> TfrmDirspan::ChosenEarlierCount(const std::string &path, const std::string &filter) const
{
    if (compareChoice_ && compareChoice_->Path == path && compareChoice_->Filter == filter &&
        compareChoice_->Measure == Measure)
        return compareChoice_->Time;
    return std::nullopt;
}
