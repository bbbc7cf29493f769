/*
 * Checks the exact text of error reports: a table of whole strings for BuildErrorReport, then
 * ShowErrorReport through a fixture that records reports instead of opening a dialog. The routine
 * trail is global and goes into the report as its second line, so the fixture clears it after each
 * of its cases.
 */
#include "ErrorReport.h"
#include "OSVersion.h"
#include "RoutineTrail.h"

#include "Version.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(ErrorReport, TextIsByteExact)
{
    struct ReportCase {
        const char *trail, *message, *report;
    };
    // An empty trail or message keeps its place: the message still starts after the second CRLF.
    // Line breaks inside the message pass through unchanged, a lone "\n" included.
    const ReportCase cases[] = {
        {"RefreshForFolder", "Access denied",
         DIRSPAN_VERSION ":Windows XP Version 5.1 (Build 2600)\r\nRefreshForFolder\r\nAccess denied"},
        {"", "List index out of bounds (3)",
         DIRSPAN_VERSION ":Windows XP Version 5.1 (Build 2600)\r\n\r\nList index out of bounds (3)"},
        {"GetFolders", "", DIRSPAN_VERSION ":Windows XP Version 5.1 (Build 2600)\r\nGetFolders\r\n"},
        {"split", "first\r\nsecond\nthird\r\n",
         DIRSPAN_VERSION ":Windows XP Version 5.1 (Build 2600)\r\nsplit\r\nfirst\r\nsecond\nthird\r\n"},
    };
    for (const ReportCase &c : cases)
        EXPECT_EQ(BuildErrorReport("Windows XP Version 5.1 (Build 2600)", c.trail, c.message), c.report);
}

struct Shown {
    QWidget *owner;
    std::string report;
};

class ShowErrorReportTest : public ::testing::Test {
protected:
    std::vector<Shown> shown;
    // Declared after shown, so it is destroyed first and cannot record into a vector that is gone.
    ScopedErrorReportPresenter recorder{[this](QWidget *owner, const std::string &report) {
        shown.push_back({owner, report});
    }};
    void TearDown() override { Trail::Clear(); }
};

TEST_F(ShowErrorReportTest, ReportNamesTheRoutineEnteredLastNotItsOwnOSQuery)
{
    Trail::Set("ChooseBestSizeScale");
    ShowErrorReport("Division by zero", nullptr);
    // Building the report wrote the trail; the next report names that write.
    ShowErrorReport("again", nullptr);

    // Queried after both reports, so nothing it does to the trail can reach them.
    const std::string os = FormatOSVersion(QueryOSVersion());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].report, DIRSPAN_VERSION ":" + os + "\r\nChooseBestSizeScale\r\nDivision by zero");
    EXPECT_EQ(shown[1].report, DIRSPAN_VERSION ":" + os + "\r\nGetOSVersion\r\nagain");
    EXPECT_EQ(shown[0].owner, nullptr);
}

TEST_F(ShowErrorReportTest, EmptyTrailGivesEmptySecondLine)
{
    Trail::Clear();
    ShowErrorReport("boom", nullptr);
    ASSERT_EQ(shown.size(), 1u);
    // The first CRLF ends the version line, the second the empty trail line.
    EXPECT_NE(shown[0].report.find("\r\n\r\nboom"), std::string::npos);
}

} // namespace
