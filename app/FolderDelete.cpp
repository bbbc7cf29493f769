// Delete Permanently: what the folder holds is counted, the user asked, and
// the folder removed, each count and removal on a thread of its own while
// the window goes on answering, with progress and Cancel.
#include "FolderActions.h"

#include "DeleteProgress.h"
#include "DisplayText.h"
#include "FolderActionTexts.h"
#include "FolderCheck.h"
#include "FolderListing.h"
#include "FolderPath.h"
#include "WindowPort.h"
#include "RemoveTree.h"
#include "RoutineTrail.h"
#include "RunsAsRoot.h"
#include "TDirspanApplication.h"

#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace FolderActionTexts;

namespace {

// A count or removal that ends at once shows no progress window.
constexpr qint64 kProgressAfterMs = 300;

} // namespace

// First step of the chain: a tally job runs, EndJob hands its result to AskWithTally, and a yes
// there leads through DeletePermanently to the removal job. Nothing is deleted on this path before
// that yes. WhyNot gives an empty string when the folder may be acted on, otherwise the reason to
// show.
void TFolderActions::AskDeletePermanently(const TTarget &target)
{
    Trail::Set("FolderMenuAskDeletePermanently");
    if (const std::string why = WhyNot(target); !why.empty()) {
        ShowMessage("CannotActMessage", DisplayText(why), target.Path);
        return;
    }
    if (confirmation_)
        return; // one question at a time
    // The question tells what goes: counted first, on a thread of its own.
    StartJob(TPhase::Tally, target, 0);
}

// Starts either phase and returns false if a job is still held, BeginWork refuses, or no thread
// starts. Each successful BeginWork needs one EndWork: here when the start fails, otherwise in
// EndJob or StopForClose. `names` is the total the removal is measured against, and 0 for a tally.
bool TFolderActions::StartJob(TPhase phase, const TTarget &target, std::int64_t names)
{
    // No run, no other change to the disk, until it has ended.
    if (job_ || !w_.BeginWork(TRunState::ActingOnFiles))
        return false;
    // The tally takes the filter and the shown measure because the question reports by them. The
    // removal takes no filter: it deletes the whole folder, whatever the filter counts.
    job_ = phase == TPhase::Tally
               ? TTreeJob::StartTally(target.Identity, w_.ActiveFilter(), ThreadFactory, BeforeEntry,
                                      w_.ShownMeasure())
               : TTreeJob::StartRemoval(target.Identity, Places, ThreadFactory, BeforeEntry);
    if (!job_) {
        w_.EndWork();
        ShowMessage("CannotStartMessage",
                    phase == TPhase::Tally
                        ? tr("The folder could not be counted: no thread could be started for it. Nothing was "
                             "deleted.")
                        : tr("The delete could not be started: no thread could be started for it. Nothing was "
                             "deleted."),
                    target.Path);
        return false;
    }
    // Set only once a job exists; PollJob, EndJob and StopForClose read these fields to know what
    // is running.
    phase_ = phase;
    jobTarget_ = target;
    jobNames_ = names;
    progress_ = new TDeleteProgress(&w_.Window());
    progress_->SetWhat(phase == TPhase::Tally
                           ? tr("Counting what \u201C%1\u201D holds\u2026").arg(DisplayText(LastName(target.Path)))
                           : tr("Deleting \u201C%1\u201D\u2026").arg(DisplayText(LastName(target.Path))));
    // The progress window may outlive the job, as EndJob empties job_ before it calls Finish, so
    // the handler checks job_ first. Cancel only asks: the job is still polled until it has
    // finished.
    connect(progress_.data(), &TDeleteProgress::CancelRequested, this, [this] {
        if (job_)
            job_->Cancel();
    });
    jobClock_.start();
    poll_->start();
    // The first look comes at once instead of after a timer interval. A job that has already
    // finished is ended inside this call, so job_ may be empty again when StartJob returns true.
    PollJob();
    return true;
}

TDeleteProgress *TFolderActions::Progress() const
{
    return progress_;
}

// Runs on each tick of poll_ and once from StartJob. Finished is asked before Stalled, so a job
// that has ended is never reported as not responding.
void TFolderActions::PollJob()
{
    if (!job_)
        return;
    if (job_->Finished()) {
        EndJob(false);
        return;
    }
    // The window's own stall setting; zero waits for ever.
    const std::chrono::milliseconds limit = w_.StallLimit();
    if (limit.count() > 0 && job_->Stalled(limit)) {
        EndJob(true);
        return;
    }
    // Without a progress window the job is still polled to its end; only the display is skipped.
    if (!progress_)
        return;
    // The total is never shown smaller than what is done, as the folder may have grown since it
    // was counted: with 10 names counted and 12 removed it reads "12 of 12".
    const std::int64_t done = job_->Done();
    if (phase_ == TPhase::Tally)
        progress_->SetCounts(done == 1 ? tr("1 file counted") : tr("%1 files counted").arg(CountText(done)), 0, 0);
    else
        progress_->SetCounts(tr("%1 of %2 removed").arg(CountText(done), CountText(std::max(done, jobNames_))), done,
                             std::max(done, jobNames_));
    if (progress_->isHidden() && jobClock_.elapsed() >= kProgressAfterMs)
        progress_->open();
}

// Takes the job out of the object before anything is shown or started. StartJob refuses while job_
// is set or the window's work is not ended, so both are released first. The local pointer keeps
// the job alive until its results have been used.
void TFolderActions::EndJob(bool stalled)
{
    Trail::Set("FolderMenuDeleteJobEnded");
    poll_->stop();
    std::unique_ptr<TTreeJob> job = std::move(job_);
    w_.EndWork();
    if (progress_)
        progress_->Finish();
    // A copy, since the next StartJob overwrites jobTarget_.
    const TTarget target = jobTarget_;
    // Where a walk that stands still waits: the folder that does not answer.
    const std::string where = stalled ? job->Where() : std::string();
    if (stalled)
        job->Abandon();
    // A tally ends in one of three ways: a stall is reported, a cancelled count ends without a
    // word, and a full count leads to the question.
    if (phase_ == TPhase::Tally) {
        if (stalled)
            ShowMessage("NotRespondingMessage",
                        tr("%1 is not responding: not counted. Nothing was deleted.").arg(Quoted(where)),
                        target.Path);
        else if (!job->Tally().Cancelled)
            AskWithTally(target, job->Tally());
        return;
    }
    // A stalled removal has not finished, so no outcome is asked of it. One is made up from the
    // running count and marked cancelled, which lets Removed handle both cases.
    TRemoveOutcome outcome;
    if (stalled) {
        outcome.Cancelled = true;
        outcome.Removed = job->Done();
    } else {
        outcome = job->Outcome();
    }
    Removed(target, outcome, jobNames_, where);
}

// Ends a running job while the window closes. Unlike EndJob it blocks the caller, for at most the
// limit chosen below, and shows no message box; what a stopped removal left behind goes to stderr.
void TFolderActions::StopForClose()
{
    if (!job_)
        return;
    Trail::Set("FolderMenuStopForClose");
    poll_->stop();
    job_->Cancel();
    // Closing never waits for ever, whatever the setting.
    const std::chrono::milliseconds limit = w_.StallLimit();
    // A stall limit of zero means no limit while polling, but here kStallTime takes its place.
    const bool ended = job_->Wait(limit.count() > 0 ? limit : kStallTime);
    // A tally has changed nothing on the disk. A removal must still be passed on to DiskActs, even
    // when it was cut short, so that what it removed is known there.
    if (phase_ == TPhase::Removal) {
        TRemoveOutcome outcome;
        if (ended) {
            outcome = job_->Outcome();
        } else {
            outcome.Cancelled = true;
            outcome.Removed = job_->Done();
        }
        w_.DiskActs().FolderDeleted(jobTarget_.Path, outcome);
        if (!outcome.Complete() && outcome.Refusal.empty())
            std::fprintf(stderr,
                         "dirspan: deleting %s stopped as the window closed: %lld of %lld removed%s; the rest is "
                         "still there.\n",
                         jobTarget_.Path.c_str(), static_cast<long long>(outcome.Removed),
                         static_cast<long long>(std::max(outcome.Removed, jobNames_)),
                         ended ? "" : " (a folder in it is not responding)");
    }
    // Comes after Done has been read and before the reset: a job whose thread has not ended must
    // be let go before its object is destroyed.
    if (!ended)
        job_->Abandon();
    job_.reset();
    w_.EndWork();
    if (progress_)
        progress_->Finish();
}

// Builds the question from the finished tally. The sizes follow the measure the window shows, so
// disk usage and plain bytes are not mixed in one text.
void TFolderActions::AskWithTally(const TTarget &target, const TTreeTally &tally)
{
    const bool onDisk = w_.ShownMeasure() == TMeasure::DiskUsage;
    const Size size = onDisk ? tally.DiskBytes : tally.Bytes;
    QString facts = tr("It holds %1, %2.")
                        .arg(tally.Files == 1 ? tr("1 file") : tr("%1 files").arg(CountText(tally.Files)),
                             onDisk ? tr("%1 on disk").arg(SizeText(size)) : SizeText(size));
    if (!w_.AllFilesShown()) {
        // What the folder holds less what the filter matches: 500 bytes in all with 120 matched
        // gives 380 that the shown sizes leave out.
        const Size uncounted = onDisk ? tally.DiskBytes - tally.MatchedDiskBytes : tally.Bytes - tally.MatchedBytes;
        facts += '\n' + tr("This also deletes %1 of files that the filter %2 does not count.")
                             .arg(SizeText(uncounted), DisplayText(w_.ActiveFilterName()));
    }
    if (tally.Unreadable > 0)
        facts += '\n' + tr("Some folders in it could not be read, so it may hold more.");
    if (RunsAsRoot())
        facts += "\n\n" + RunsAsRootWarning();
    // Folders are removed one by one as files are, so both make up the total: 3 files in 2 folders
    // give 5 names, while the question speaks of 3 files.
    const std::int64_t names = tally.Files + tally.Folders;
    // The lambda holds its own copy of the target, because the caller's copy is gone by the time
    // the user answers.
    Ask("DeleteConfirmation",
        tr("Delete \u201C%1\u201D and everything in it permanently? This cannot be undone.")
            .arg(DisplayText(LastName(target.Path))),
        DisplayText(target.Path) + "\n\n" + facts, tr("Delete Permanently"), "btnDeletePermanently",
        [this, target, names] { DeletePermanently(target, names); });
}

void TFolderActions::DeletePermanently(const TTarget &target, std::int64_t names)
{
    Trail::Set("FolderMenuDeletePermanently");
    // Checked again: the dialog may have stood open while things changed.
    if (const std::string why = WhyNot(target); !why.empty()) {
        ShowMessage("CannotActMessage", DisplayText(why), target.Path);
        return;
    }
    StartJob(TPhase::Removal, target, names);
}

// Reports how a removal ended. The order of the tests matters: refusal, complete, not responding,
// cancelled without failures, and last the list of items that would not go. `notResponding` is
// filled only after a stall.
void TFolderActions::Removed(const TTarget &target, const TRemoveOutcome &outcome, std::int64_t names,
                             const std::string &notResponding)
{
    // A refusal leaves before the cache, the working folder and the run are touched.
    if (!outcome.Refusal.empty()) {
        ShowMessage("CannotActMessage", DisplayText(outcome.Refusal), target.Path);
        return;
    }
    // The engine brings the cache up to date from what was really removed;
    // the view goes up to the nearest folder still there.
    w_.DiskActs().FolderDeleted(target.Path, outcome);
    // A folder that gives no answer stops the walk up like one that is
    // there: the run then shows it marked as not responding.
    if (IsInside(w_.WorkingFolder(), target.Path))
        while (w_.LookAt(w_.WorkingFolder()) == TFolderCheck::Missing &&
               !ParentFolderPath(w_.WorkingFolder()).empty())
            w_.SetWorkingFolder(ParentFolderPath(w_.WorkingFolder()));
    // Asked for only after the working folder has moved up, so the run starts on the new one. With
    // /a/b deleted while the window stood in /a/b/c, the loop passes /a/b and stops at /a if that
    // is still there; at the root the empty parent ends it.
    w_.RequestRun({});
    const QString name = Quoted(LastName(target.Path));
    if (outcome.Complete()) {
        ShowNote(tr("Deleted %1 permanently.").arg(name), false);
        return;
    }
    const QString howFar =
        tr("%1 of %2 removed").arg(CountText(outcome.Removed), CountText(std::max(outcome.Removed, names)));
    if (!notResponding.empty()) {
        ShowNote(tr("Deleting %1 stopped: %2 is not responding. %3.").arg(name, Quoted(notResponding), howFar),
                 false);
        ShowMessage("NotRespondingMessage",
                    tr("%1 is not responding: not removed. The delete stopped there; the rest is still there.")
                        .arg(Quoted(notResponding)),
                    target.Path);
        return;
    }
    // A cancelled removal that also met failures does not stop here: it goes on to the list below,
    // so the failures are still shown.
    if (outcome.Cancelled && outcome.NotRemoved.empty()) {
        ShowNote(tr("Deleting %1 was cancelled: %2.").arg(name, howFar), false);
        return;
    }
    // One line for each item, its path and the reason it stayed, for the details of the message.
    QString details;
    for (const TNotRemoved &item : outcome.NotRemoved)
        details += DisplayText(item.Path) + ": " + DisplayText(item.Why) + "\n";
    const auto left = static_cast<std::int64_t>(outcome.NotRemoved.size());
    if (outcome.Cancelled)
        ShowNote(tr("Deleting %1 was cancelled: %2.").arg(name, howFar), false);
    else
        ShowNote(left == 1 ? tr("Deleted part of %1: 1 item could not be removed.").arg(name)
                           : tr("Deleted part of %1: %2 items could not be removed.").arg(name, CountText(left)),
                 false);
    ShowMessage("NotAllRemovedMessage",
                left == 1 ? tr("1 item could not be removed; the details list it.")
                          : tr("%1 items could not be removed; the details list each of them.").arg(CountText(left)),
                target.Path, details);
}

