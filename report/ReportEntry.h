#pragma once

// The whole of dirspan-report, from its arguments to its exit status, so
// that tests can run it in a child process of their own with hooks set.
int RunReport(int argc, char **argv);
