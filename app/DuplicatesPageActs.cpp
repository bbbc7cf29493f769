// The page's actions on copies: asked, done on a thread of their own while
// the window shows progress, then shown, with the cache brought up to date
// by the engine from what was really done.
#include "DuplicatesPage.h"

#include "DiskActs.h"
#include "DisplayText.h"
#include "NumberTexts.h"
#include "PathHold.h"
#include "WindowPort.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The copies of a group acted on, with what is needed to put a trashed one
// back in its group.
struct TGroupWork {
    // Copied from result_, so the worker thread reads its own group and shares nothing of result_
    // with the window's thread.
    TDuplicateGroup Group;
    // Index into Group.Copies of the copy that stays, as it was when the action was asked for.
    std::size_t Keep = 0;
    // Read as one outcome per extra copy, in the order of Group.Copies with the kept one left out;
    // shorter than that when the work stopped early.
    std::vector<TCopyOutcome> Outcomes;
};

} // namespace

// Starts work inside WhileBusy and polls it until it ends, so the window's thread stays free to
// show counts() and take a Cancel. False means that no thread started, and the label then says so.
// A cancelled run still returns true: the callers go on to show the outcomes gathered by then.
bool TDuplicatesPage::OffTheWindowThread(const QString &what,
                                         const std::function<void(const std::atomic<bool> &cancel)> &work,
                                         const std::function<QString()> &counts)
{
    std::atomic<bool> cancel{false}, finished{false};
    std::thread thread;
    bool started = false;
    w_.WhileBusy(TRunState::ActingOnFiles, what, [&](const TWindowPort::TBusyTick &tick) {
        // The thread gets its own copy of body, but body refers to cancel, finished and work by
        // reference, so this function must not return before the thread is joined.
        auto body = [&] {
            try {
                // An exception that left the thread's function would end the program, so it stops
                // here.
                work(cancel);
            } catch (...) {
                // What was done is in the outcomes; the rest is not done.
            }
            // Set after the catch as well as after a normal end; otherwise the polling loop below
            // would wait forever when work throws.
            finished = true;
        };
        try {
            thread = ThreadFactory ? ThreadFactory(body) : std::thread(body);
            started = true;
        } catch (...) {
            return;
        }
        while (!finished.load()) {
            // A refused tick asks the work to stop but does not leave the loop: the thread may be
            // in the middle of a file, and it alone decides when it has finished.
            if (!tick(counts(), {}))
                cancel = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // finished is set just before the thread's function returns, so the thread can still be
    // running for a moment here.
    if (thread.joinable())
        thread.join();
    if (!started) {
        lblDuplicates->setText(tr("The copies could not be acted on: no thread could be started for it. Nothing "
                                  "was done."));
        return false;
    }
    return true;
}

// Takes a snapshot of the chosen groups, asks the user, runs the act on the snapshot off the
// window's thread, then pairs each outcome with its copy and hands them to Acted, which changes
// result_.
void TDuplicatesPage::ActOnChosen(TCopyAct act)
{
    if (!w_.Allows(TRunCommand::ChangeDisk) || folder_.empty())
        return;
    // The groups hold paths relative to folder_, found under its filter; acting on them while the
    // window shows something else would touch files the user no longer sees.
    if (!StillShown()) {
        Forget(tr("The folder or the filter changed since the search: find the duplicates again."));
        return;
    }
    std::vector<TGroupWork> work;
    std::size_t copies = 0;
    Size bytes = 0;
    for (const std::size_t g : ChosenGroups()) {
        work.push_back({result_.Groups[g], kept_[g], {}});
        // The kept copy is not counted: a group of 4 adds 3. This needs at least one copy in each
        // group, or the unsigned subtraction would wrap; Acted drops groups that fall below two.
        copies += result_.Groups[g].Copies.size() - 1;
        bytes += result_.Groups[g].Reclaimable();
    }
    if (work.empty())
        return;
    const QString extra = tr("Extra copies: %1, taking %2.").arg(CountText(static_cast<std::int64_t>(copies)), SizeText(bytes));
    QString question, details;
    switch (act) {
    case TCopyAct::Trash:
        question = tr("Move the extra copies to the trash?");
        details = extra + " " + tr("The copy checked in each group stays. Each copy is compared with it byte for byte just "
                     "before it goes; Undo puts them back.");
        break;
    case TCopyAct::HardLink:
        question = tr("Replace the extra copies with hard links to the copies kept?");
        details = extra + " " + tr("Each copy becomes another name of the file kept: from then on, a change to one of them is a "
                     "change to all of them. Each is compared byte for byte first.");
        break;
    case TCopyAct::Clone:
        question = tr("Replace the extra copies with clones of the copies kept?");
        details = extra + " " + tr("A clone shares the kept file's blocks until one of them is written to; the files stay "
                     "apart. Each is compared byte for byte first.");
        break;
    }
    if (!Confirm(question, details))
        return;
    const std::string folder = folder_;
    const TActPlaces places = w_.ActPlaces();
    TCopyActProgress progress;
    if (!OffTheWindowThread(
            tr("Acting on the copies\u2026"),
            [&](const std::atomic<bool> &cancel) {
                // Groups are handled one after the other with the same progress and cancel, so
                // Settled runs on across groups and can be shown against the total of copies.
                for (TGroupWork &group : work)
                    group.Outcomes = ActOnCopies(folder, group.Group, group.Keep, act, places, progress, cancel);
            },
            [&] {
                return tr("%1 of %2 copies").arg(CountText(static_cast<std::int64_t>(progress.Settled.load())),
                                                 CountText(static_cast<std::int64_t>(copies)));
            }))
        return;
    std::vector<TCopyOutcome> outcomes;
    // Undo covers the latest trash action. Links and clones leave the earlier list alone, so
    // trashed copies can still be put back after them.
    if (act == TCopyAct::Trash) {
        lastTrashed_.clear();
        lastTrashedCopies_.clear();
    }
    for (const TGroupWork &group : work) {
        // Outcomes has no entry for the kept copy, so it needs an index of its own. With copies a,
        // b, c and Keep 1, a takes outcome 0, b is skipped and c takes outcome 1. If the act
        // stopped after a, c finds no outcome and is passed over.
        std::size_t at = 0;
        for (std::size_t c = 0; c < group.Group.Copies.size(); ++c) {
            if (c == group.Keep || at >= group.Outcomes.size())
                continue;
            const TCopyOutcome &outcome = group.Outcomes[at++];
            outcomes.push_back(outcome);
            if (act == TCopyAct::Trash && outcome.Done) {
                // The two lists grow together: UndoTrash relies on entry i of one describing entry
                // i of the other.
                lastTrashed_.push_back(outcome);
                lastTrashedCopies_.push_back({group.Group.Copies[c], group.Group.Copies[group.Keep], group.Group.Hash});
            }
        }
    }
    Acted(outcomes, false);
}

// Restores the files first, then puts the copies that came back into result_, sorts the groups
// again and lets Acted refresh the page. Outcomes are matched to lastTrashedCopies_ by index.
void TDuplicatesPage::UndoTrash()
{
    if (!w_.Allows(TRunCommand::ChangeDisk) || lastTrashed_.empty())
        return;
    std::vector<TCopyOutcome> restored;
    // The thread works on this copy, not on the member.
    const std::vector<TCopyOutcome> trashed = lastTrashed_;
    if (!OffTheWindowThread(
            tr("Putting the copies back\u2026"), [&](const std::atomic<bool> &) { restored = RestoreCopies(trashed); },
            [] { return QString(); }))
        return;
    // Those back where they were are copies again, in their groups.
    for (std::size_t i = 0; i < restored.size() && i < lastTrashedCopies_.size(); ++i) {
        if (!restored[i].Done)
            continue;
        const TTrashedCopy &back = lastTrashedCopies_[i];
        // Found by content, not by a stored index: groups may have been erased or reordered since
        // the copy was trashed.
        auto group = std::find_if(result_.Groups.begin(), result_.Groups.end(), [&](const TDuplicateGroup &g) {
            return g.Hash == back.Hash && g.Bytes == back.Copy.Bytes;
        });
        if (group == result_.Groups.end()) {
            // Acted erased the group when its last extra copy went, so it is made again around the
            // kept copy, at index 0. If two copies of one group return, the first makes the group
            // and the second finds it by its hash.
            result_.Groups.push_back({back.Copy.Bytes, back.Hash, {back.Kept}});
            kept_.push_back(0);
            group = result_.Groups.end() - 1;
        }
        // Added at the end, so the index in kept_ stays right.
        group->Copies.push_back(back.Copy);
    }
    // In the search's order again: the most reclaimable first.
    std::vector<std::size_t> order(result_.Groups.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indexes instead of the groups, because kept_ runs parallel to result_.Groups and must
    // be put in the same order. Groups with equal space keep their relative order.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return result_.Groups[a].Reclaimable() > result_.Groups[b].Reclaimable();
    });
    std::vector<TDuplicateGroup> groups;
    std::vector<std::size_t> kept;
    for (const std::size_t i : order) {
        groups.push_back(std::move(result_.Groups[i]));
        kept.push_back(kept_[i]);
    }
    result_.Groups = std::move(groups);
    kept_ = std::move(kept);
    lastTrashed_.clear();
    lastTrashedCopies_.clear();
    Acted(restored, true);
}

// Brings cache, result_, lists and label in line with the outcomes. With undo set, the copies are
// already back in their groups, so successes are just counted.
void TDuplicatesPage::Acted(const std::vector<TCopyOutcome> &outcomes, bool undo)
{
    // The engine brings the cache up to date from what was really done.
    w_.DiskActs().FilesChanged(ChangedPaths(outcomes));
    QStringList left;
    std::size_t done = 0;
    for (const TCopyOutcome &outcome : outcomes) {
        if (outcome.Done) {
            ++done;
            if (undo)
                continue;
            // Gone, or a name of the kept file, or a clone of it: no longer
            // an extra copy.
            for (std::size_t g = 0; g < result_.Groups.size(); ++g) {
                auto &copies = result_.Groups[g].Copies;
                for (std::size_t c = 0; c < copies.size(); ++c)
                    if (JoinPath(folder_, copies[c].Path) == outcome.Path) {
                        copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(c));
                        // Erasing moves later copies down by one: with the kept copy at 2 and copy
                        // 0 erased, the kept one is now at 1.
                        if (kept_[g] > c)
                            --kept_[g];
                        break;
                    }
            }
        } else {
            left << DisplayText(outcome.Path) + ": " + DisplayText(outcome.Message);
        }
    }
    // A group of one copy is no group.
    for (std::size_t g = result_.Groups.size(); g-- > 0;)
        if (result_.Groups[g].Copies.size() < 2) {
            // Erased from the last group down, so the indexes still to be visited do not shift;
            // kept_ loses the same entry to stay parallel.
            result_.Groups.erase(result_.Groups.begin() + static_cast<std::ptrdiff_t>(g));
            kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(g));
        }
    // Folder totals and listed group indexes were worked out from the groups as they were, so both
    // are made again, starting from the searched folder itself.
    FillFolders();
    ShowFolder({});
    SayWhatWasFound();
    // Appended after SayWhatWasFound, whose text it extends.
    lblDuplicates->setText(lblDuplicates->text() + " " +
                           (undo ? tr("Copies put back: %1.") : tr("Copies done: %1."))
                               .arg(CountText(static_cast<std::int64_t>(done))));
    if (!left.isEmpty()) {
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Duplicates"),
                                    tr("Copies left as they were: %1.").arg(CountText(left.size())),
                                    QMessageBox::Close, &w_.Window());
        box->setObjectName("CopiesLeft");
        box->setDetailedText(left.join('\n'));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Opens without waiting, so the recount below is requested at once; the box deletes itself
        // when closed.
        box->open();
    }
    // The bars are counted again, from the cache where nothing changed.
    w_.RequestRun({.KeepFiles = true});
}
