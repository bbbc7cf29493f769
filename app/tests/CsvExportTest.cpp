// The Files and Types pages' CSV export, opened in a spreadsheet: file and
// folder names that look like formulas stay text, sizes stay numbers.
#include "MainWindowFixture.h"

#include "ExportIntoTree.h"
#include "FilesPage.h"

#include <QPushButton>

namespace {

class CsvExportTest : public MainWindowTest {};

TEST_F(CsvExportTest, NamesThatLookLikeFormulasStayText)
{
    tree.File("data/-folder/=HYPERLINK(\"evil\").bin", 500);
    tree.File("data/@cmd.+1", 200);
    auto w = Open();
    RunOn(*w, root);
    TFilesPage &page = *w->FilesPage;
    const std::string out = ExportIntoTree(page, tree);

    QTest::mouseClick(page.btnExportFiles, Qt::LeftButton);
    const std::string files = ReadFile(out);
    EXPECT_NE(files.find("\r\n500.00 Bytes,500,\"'=HYPERLINK(\"\"evil\"\").bin\",'-folder,"), std::string::npos)
        << files;
    EXPECT_NE(files.find("\r\n200.00 Bytes,200,'@cmd.+1,,"), std::string::npos) << files;

    QTest::mouseClick(page.btnExportTypes, Qt::LeftButton);
    const std::string types = ReadFile(out);
    EXPECT_NE(types.find("\r\n'+1,1,200.00 Bytes,200,"), std::string::npos) << types;
}

} // namespace
