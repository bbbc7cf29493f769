// CSV cells as a spreadsheet will read them: a name never becomes a formula,
// a number stays a number.
#include "CsvText.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvText, TextThatStartsAFormulaIsQuotedNumbersStayNumbers)
{
    const struct {
        TCsvCell cell;
        std::string field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"a\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\""},
        {"=1+2", "'=1+2"},
        {"+1", "'+1"},
        {"-5", "'-5"},
        {"-dash", "'-dash"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
        {"a=1", "a=1"},
        {"plain", "plain"},
        {"", ""},
        {"'quoted", "'quoted"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {CsvNumber(-5), "-5"},
        {CsvNumber(1234), "1234"},
        {CsvNumber("-0.5"), "-0.5"},
        {CsvNumber("+7"), "+7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CsvRecord({c.cell}), c.field + "\r\n") << c.cell.Text;
    EXPECT_EQ(CsvRecord({"-1", CsvNumber(-1), "@x,y"}), "'-1,-1,\"'@x,y\"\r\n");
}

} // namespace
