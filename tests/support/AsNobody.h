#pragma once
#include <string>

// Permission cases need a user whom permissions bind; tests run as root. A
// test that calls DIRSPAN_RUN_AS_NOBODY() first is run again, as the user
// nobody, in a child process of the same test program, and passes when the
// child passes. Run by an unprivileged user, the test just goes on.
struct TNobodyRun {
    enum { GoOn, Done, Impossible } Outcome = GoOn;
    std::string Why; // for Impossible
};

TNobodyRun RerunAsNobody();

#define DIRSPAN_RUN_AS_NOBODY()                                                                    \
    do {                                                                                           \
        const TNobodyRun nobodyRun = RerunAsNobody();                                              \
        if (nobodyRun.Outcome == TNobodyRun::Done)                                                 \
            return;                                                                                \
        if (nobodyRun.Outcome == TNobodyRun::Impossible)                                           \
            GTEST_SKIP() << nobodyRun.Why;                                                         \
    } while (0)
