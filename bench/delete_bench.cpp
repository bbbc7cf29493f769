// Times Delete Permanently's two walks as the window runs them: the tally
// that comes before the question, then the removal, each on its thread of
// its own, watched every millisecond as the window's progress is. Prints
// each one's time, the count it reached and the longest stretch in which
// its progress did not move on (what the user sees of a walk that stands).
#include "ActRefusal.h"
#include "FolderIdentity.h"
#include "TreeJob.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Waits for the job, polling its progress as the window does; returns the
// longest time the count stood still.
double Watch(TTreeJob &job)
{
    auto lastMove = Clock::now();
    std::int64_t last = job.Done();
    double longest = 0;
    while (!job.Finished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::int64_t done = job.Done();
        const auto now = Clock::now();
        if (done != last) {
            longest = std::max(longest, Ms(now - lastMove));
            lastMove = now;
            last = done;
        }
    }
    return std::max(longest, Ms(Clock::now() - lastMove));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: dirspan-delete-bench /ABSOLUTE/FOLDER\n"
                             "Counts, then removes FOLDER as Delete Permanently does. It is deleted.\n");
        return 2;
    }
    TFolderIdentity folder;
    std::string why;
    if (!CaptureFolderIdentity(argv[1], folder, why)) {
        std::fprintf(stderr, "dirspan-delete-bench: %s\n", why.c_str());
        return 1;
    }
    auto start = Clock::now();
    auto tally = TTreeJob::StartTally(folder, "*");
    if (!tally)
        return 1;
    const double tallyStill = Watch(*tally);
    const double tallyMs = Ms(Clock::now() - start);
    const TTreeTally counted = tally->Tally();
    tally.reset();

    start = Clock::now();
    auto removal = TTreeJob::StartRemoval(folder, CurrentActPlaces());
    if (!removal)
        return 1;
    const double removalStill = Watch(*removal);
    const double removalMs = Ms(Clock::now() - start);
    const TRemoveOutcome &outcome = removal->Outcome();
    std::printf("tally %.0f ms: %lld files, %lld folders; longest without progress %.1f ms\n", tallyMs,
                static_cast<long long>(counted.Files), static_cast<long long>(counted.Folders), tallyStill);
    std::printf("removal %.0f ms: %lld names removed%s; longest without progress %.1f ms\n", removalMs,
                static_cast<long long>(outcome.Removed), outcome.Complete() ? "" : " (incomplete)", removalStill);
    return outcome.Complete() ? 0 : 1;
}
