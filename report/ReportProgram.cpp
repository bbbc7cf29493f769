// dirspan-report: the window's analysis for terminals and scripts.
#include "ReportEntry.h"

int main(int argc, char **argv)
{
    return RunReport(argc, argv);
}
