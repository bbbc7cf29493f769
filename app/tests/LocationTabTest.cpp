#include "LocationField.h"

#include "TempTree.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString Text(const std::string &bytes)
{
    return QString::fromStdString(bytes);
}

// alpha, alphabet, beta/inner, gamma/one, gamma/two, and a file alpine.txt.
class LocationTabTest : public ::testing::Test {
protected:
    LocationTabTest()
    {
        for (const char *folder : {"alpha", "alphabet", "beta/inner", "gamma/one", "gamma/two"})
            tree.Folder(folder);
        tree.File("alpine.txt", 10);
        window.resize(500, 60);
        field = new TLocationField(&window);
        window.show();
        field->Open(tree.Root());
    }

    TempTree tree;
    QWidget window;
    TLocationField *field = nullptr;
};

} // namespace

TEST(LocationTab, CompletesAsAShellDoes)
{
    const QStringList choices{"/d/alpha", "/d/alphabet", "/d/beta"};
    struct Case {
        const char *typed;
        const char *completed;
    };
    const Case cases[] = {
        {"/d/b", "/d/beta/"},          // one folder: whole, and "/" after it
        {"/d/beta", "/d/beta/"},       // typed whole already
        {"/d/a", "/d/alpha"},          // several: what they share
        {"/d/alpha", "/d/alpha"},      // nothing more they share
        {"/d/alphab", "/d/alphabet/"}, // one again
        {"/d/x", "/d/x"},              // none
        {"/d/", "/d/"},                // all share no more than the folder
        {"/d/A", "/d/A"},              // case counts, as in the file system
    };
    for (const Case &c : cases)
        EXPECT_EQ(TLocationField::TabCompleted(c.typed, choices).toStdString(), c.completed) << c.typed;
    EXPECT_EQ(TLocationField::TabCompleted("/d/a", {}).toStdString(), "/d/a");
}

TEST_F(LocationTabTest, TabCompletesInTheFieldAndListsTheChoices)
{
    struct Case {
        std::string typed;
        std::string completed;
        std::vector<std::string> listed; // the choices shown; none when one was taken
    };
    const std::string root = tree.Root();
    const Case cases[] = {
        {root + "/b", root + "/beta/", {}},
        {root + "/beta/", root + "/beta/inner/", {}},
        {root + "/al", root + "/alpha", {root + "/alpha", root + "/alphabet"}},
        {root + "/alphab", root + "/alphabet/", {}},
        {root + "/gamma/", root + "/gamma/", {root + "/gamma/one", root + "/gamma/two"}},
        {root + "/alpi", root + "/alpi", {}}, // a file is no choice
        {root + "/zzz", root + "/zzz", {}},
    };
    QLineEdit *edit = field->Edit();
    for (const Case &c : cases) {
        field->Completer()->popup()->hide();
        edit->setFocus();
        edit->setText(Text(c.typed));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(edit->text().toStdString(), c.completed) << c.typed;
        EXPECT_EQ(window.focusWidget(), edit) << "Tab stays in the field: " << c.typed;
        const QAbstractItemView *popup = field->Completer()->popup();
        std::vector<std::string> listed;
        if (popup->isVisible())
            for (int row = 0; row < popup->model()->rowCount(); ++row)
                listed.push_back(popup->model()->index(row, 0).data().toString().toStdString());
        EXPECT_EQ(listed, c.listed) << c.typed;
    }

    // A second Tab, while the choices show, goes on from what they share.
    edit->setText(Text(root + "/alphab"));
    field->Completer()->setCompletionPrefix(Text(root + "/alpha"));
    field->Completer()->complete();
    ASSERT_TRUE(field->Completer()->popup()->isVisible());
    QTest::keyClick(field->Completer()->popup(), Qt::Key_Tab);
    EXPECT_EQ(edit->text().toStdString(), root + "/alphabet/");
    EXPECT_FALSE(field->Completer()->popup()->isVisible());
}
