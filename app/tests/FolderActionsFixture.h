#pragma once
// A window on the fixture tree for the folder actions' tests: keys pressed
// where the user's would go, the menus' items, the bars against a fresh
// walk's.
#include "MainWindowFixture.h"

#include "AnalysisCount.h"
#include "FolderActions.h"

#include <QMessageBox>

#include <map>

class FolderActionsTest : public MainWindowTest {
protected:
    std::unique_ptr<TfrmDirspan> OpenOnData()
    {
        auto w = Open();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        tree.Folder("home/.local/share");
        w->Actions->Places.Home = tree.Path("home");
        w->Actions->Places.DataHome = tree.Path("home/.local/share");
        RunOn(*w, root);
        window_ = w.get();
        return w;
    }

    void Activate()
    {
        if (!QApplication::activeWindow() && window_) {
            QApplication::setActiveWindow(window_);
            QCoreApplication::processEvents();
        }
    }

    // To the widget that has the keyboard in the window; a closed popup
    // can leave the window inactive on the offscreen platform.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Activate();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window_->focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
        RunDeferredDeletes();
    }

    void FocusBar(TfrmDirspan &w, const std::string &name)
    {
        Activate();
        TBar *bar = BarNamed(w, name);
        ASSERT_NE(bar, nullptr) << name;
        w.BarGraph1->FocusBar(w.BarGraph1->Bars().IndexOf(bar));
        QCoreApplication::processEvents();
        ASSERT_EQ(w.BarGraph1->FocusedBar(), bar);
    }

    static std::vector<std::string> MenuItems(const TfrmDirspan &w)
    {
        std::vector<std::string> items;
        QMenu *menu = w.Actions->OpenMenu();
        if (!menu)
            return items;
        for (QAction *action : menu->actions())
            items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return items;
    }

    static QAction *MenuItem(const TfrmDirspan &w, const char *name)
    {
        QMenu *menu = w.Actions->OpenMenu();
        return menu ? menu->findChild<QAction *>(name) : nullptr;
    }

    // As a click on the item does: the menu closes, then the item acts.
    static void Choose(QAction *item)
    {
        ASSERT_NE(item, nullptr);
        if (auto *menu = qobject_cast<QMenu *>(item->parent()))
            menu->close();
        item->trigger();
        QCoreApplication::processEvents();
        RunDeferredDeletes();
    }

    // The bars as (path, value), for comparison with a fresh walk's.
    static std::map<std::string, double> Bars(const TfrmDirspan &w)
    {
        std::map<std::string, double> bars;
        for (const TBar *bar : w.BarGraph1->Bars())
            bars[bar->StringData()] = bar->Value();
        return bars;
    }

    static std::map<std::string, double> FreshBars(const std::string &folder, const std::string &filter = "*")
    {
        TFolderScanner scanner;
        TFolderCount count;
        CountFolder(scanner, folder, true, filter, count, {});
        std::map<std::string, double> bars;
        for (const TBarText &bar : MakeBarTexts(folder, count))
            bars[bar.StringData] = static_cast<double>(bar.Value);
        return bars;
    }

    template <class T> static T *Shown(const char *name)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == name && widget->isVisible())
                if (auto *found = qobject_cast<T *>(widget))
                    return found;
        return nullptr;
    }

    static void CloseMessages()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                box->reject();
        QCoreApplication::processEvents();
        RunDeferredDeletes();
    }

    std::string Trash() const { return tree.Path("home/.local/share/Trash"); }

    // Delete Permanently counts, and removes, on a thread of its own: the
    // question comes, and the folder goes, once it has.
    static QMessageBox *DeleteQuestion(const TfrmDirspan &w)
    {
        WaitFor([&] { return w.Actions->OpenConfirmation() != nullptr || !w.Actions->Busy(); });
        return w.Actions->OpenConfirmation();
    }
    static void WaitForDelete(const TfrmDirspan &w)
    {
        EXPECT_TRUE(WaitFor([&] { return !w.Actions->Busy(); }));
        RunDeferredDeletes();
    }

    TfrmDirspan *window_ = nullptr;
};
