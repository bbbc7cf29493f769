// Shows the folder actions on a small made-up tree for screenshots: the
// menu of a tree folder, the menu of a bar, the confirmation with the
// filter's line, and a trash round trip. Each step takes a picture of the
// whole screen with ImageMagick's import, so run it under a display of its
// own:
//   xvfb-run -a -s '-screen 0 1280x800x24' dirspan_folder_actions_demo OUT
// The listing of the trash uses trash-cli's trash-list when it is installed.
#include "Bar.h"
#include "BarGraph.h"
#include "FolderActions.h"
#include "MainWindow.h"
#include "ShellTreeView.h"
#include "TDirspanApplication.h"

#include <QAction>
#include <QMessageBox>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void SparseFile(const fs::path &path, std::uintmax_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path).close();
    fs::resize_file(path, size);
}

void Shot(const std::string &file)
{
    for (int i = 0; i < 20; ++i)
        QTest::qWait(25);
    const std::string command = "import -window root '" + file + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not take %s\n", file.c_str());
}

TBar *BarNamed(TfrmDirspan &w, const QString &suffix)
{
    for (TBar *bar : w.BarGraph1->Bars())
        if (bar->BarLabel().endsWith(suffix))
            return bar;
    return nullptr;
}

void FocusBar(TfrmDirspan &w, const QString &suffix)
{
    QApplication::setActiveWindow(&w);
    w.BarGraph1->FocusBar(w.BarGraph1->Bars().IndexOf(BarNamed(w, suffix)));
    QTest::qWait(50);
}

} // namespace

int main(int argc, char **argv)
{
    TDirspanApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: dirspan_folder_actions_demo OUTPUT-FOLDER\n", stderr);
        return 2;
    }
    const std::string out = fs::absolute(argv[1]).string();
    const fs::path base = fs::temp_directory_path() / "dirspan-actions-demo";
    fs::remove_all(base);
    const fs::path photos = base / "Photos";
    SparseFile(photos / "Holiday 2024" / "beach.jpg", 2'400'000'000);
    SparseFile(photos / "Holiday 2024" / "clips" / "surf.mp4", 3'100'000'000);
    SparseFile(photos / "Raw" / "IMG_0001.CR3", 1'800'000'000);
    SparseFile(photos / "Raw" / "IMG_0002.jpg", 900'000'000);
    SparseFile(photos / "Edits" / "poster.jpg", 700'000'000);
    SparseFile(photos / "Old exports" / "2019.zip", 1'200'000'000);
    SparseFile(photos / "index.txt", 120'000);
    fs::create_directories(base / "home/.local/share");
    setenv("HOME", (base / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (base / "home/.local/share").c_str(), 1);

    fs::create_directories(base / "config");
    std::ofstream(base / "config/DirspanFilters.txt") << "Images=*.jpg;*.png;*.CR3\r\n";
    TfrmDirspan::TOptions options;
    options.FilterFolder = (base / "config").string();
    options.Arguments = {photos.string()};
    TfrmDirspan w(options);
    w.Actions->Places = CurrentActPlaces();
    w.resize(900, 560);
    w.move(40, 40);
    w.show();
    QApplication::setActiveWindow(&w);
    QTest::qWait(600); // the command line's run

    // 1. The menu of a folder of the tree, by the Menu key.
    w.ShellTreeView1->SetPath((photos / "Raw").string());
    w.ShellTreeView1->setFocus();
    QTest::qWait(100);
    QTest::keyClick(w.ShellTreeView1, Qt::Key_Menu);
    Shot(out + "/i18-menu-tree-folder.png");
    w.Actions->OpenMenu()->close();

    // 2. The menu of the focused bar, by Shift+F10.
    FocusBar(w, "Holiday 2024");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    Shot(out + "/i18-menu-bar.png");
    w.Actions->OpenMenu()->close();
    FocusBar(w, "1 files");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
    Shot(out + "/i18-menu-loose-files-bar.png");
    w.Actions->OpenMenu()->close();

    // 3. Delete Permanently under the filter Images.
    w.ActiveFilterIndex = 1;
    w.RefreshFilterList();
    w.actFindSizes->trigger();
    QTest::qWait(200);
    FocusBar(w, "Holiday 2024");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    Shot(out + "/i18-confirm-delete-with-filter.png");
    if (QMessageBox *dialog = w.Actions->OpenConfirmation())
        dialog->reject();
    QTest::qWait(100);

    // 4. Move to Trash and back.
    w.ActiveFilterIndex = 0;
    w.RefreshFilterList();
    w.actFindSizes->trigger();
    QTest::qWait(200);
    Shot(out + "/i18-trash-0-before.png");
    FocusBar(w, "Old exports");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    Shot(out + "/i18-trash-1-moved.png");
    const std::string listing = "cd '" + (base / "home/.local/share/Trash").string() +
                                "' && { echo '$ find . | sort'; find . | sort; echo; "
                                "echo '$ cat info/*.trashinfo'; cat info/*.trashinfo; echo; "
                                "echo '$ trash-list  # trash-cli, reading the same trash'; trash-list 2>&1; } > '" +
                                out + "/i18-trash-1-listing.txt'";
    if (std::system(listing.c_str()) != 0)
        std::fputs("the listing of the trash failed\n", stderr);
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    Shot(out + "/i18-trash-2-undone.png");
    fs::remove_all(base);
    return 0;
}
