#pragma once
#include "FileCollection.h"

#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class TWindowPort;

// The pages beside the bars: the largest matching files under the working
// folder ("Files") and those files by extension ("Types"), as the run that
// drew the bars collected them. The bars stay the first page.
class TFilesPage : public QObject {
    Q_OBJECT

public:
    // How many of the largest files a run keeps, how many rows show first,
    // and how many more "Show more" adds.
    static constexpr std::size_t Collected = 1000;
    static constexpr int FirstRows = 100;
    // A name or folder longer than this many characters shows with its
    // middle elided ("…"): laying out the text of a path thousands of
    // folders deep to size the column took longer than the walk. The tool
    // tip, Copy Path and the export give it whole.
    static constexpr int ShownChars = 2000;

    // bars: the page of the bars, which becomes the first tab.
    TFilesPage(TWindowPort &window, QWidget *bars);

    QTabWidget *Pages;   // "Bars", "Files", "Types"; Ctrl+1, Ctrl+2, Ctrl+3
    QLabel *lblFiles;    // what the list holds, or why it holds nothing
    QPushButton *btnCountFiles; // when the cache answered: walks the folder
    QPushButton *btnCountTypeFiles; // the same, on the Types page
    QPushButton *btnAllTypes;   // back from one type's files to all
    QTableView *tblFiles;
    QPushButton *btnShowMore;
    QPushButton *btnExportFiles;
    QLabel *lblTypes;
    QTableView *tblTypes;
    QPushButton *btnMakeFilter;
    QPushButton *btnExportTypes;
    QStandardItemModel *FileRows;
    QStandardItemModel *TypeRows;

    enum TPage { BarsPage = 0, FilesPageIndex = 1, TypesPage = 2 };

    // A run under way: the tables wait for its end. At its end, a page
    // shown whose list the cache left incomplete counts its files.
    void SetRunning(bool running);
    // After every run: what it collected for the folder. keepList: counted
    // again after a file went; what the cache answered lists no files, and
    // the list corrected by hand is whole, for the same folder.
    void ShowCount(const std::string &folder, const TFileSummary &files, bool cancelled, bool keepList = false);
    // After a run whose files cannot be listed: the tables empty, and why.
    void ShowUnavailable(const QString &why);
    // The files of one type (folded extension; empty for names without one),
    // or of all types.
    void ShowType(const std::optional<std::string> &extension);
    void ShowMore();
    // Adds a filter for the type of a row of the types table, under the
    // name the user gives (AskFilterName), and makes it the active filter.
    void MakeFilter(int typeRow);
    // Test seam: the name for a new filter, offered the type's; nothing to
    // add none. Unset, a dialog asks.
    std::function<std::optional<QString>(const QString &offered)> AskFilterName;

    // The tables as CSV (RFC 4180, UTF-8, names as EscapedUtf8 writes them).
    std::string FilesCsv() const;
    std::string TypesCsv() const;
    // Asks for a file (through ChooseExportFile) and writes the table there.
    void ExportFiles();
    void ExportTypes();
    // Test seam: gives the file to export to; empty to cancel.
    std::function<QString(const QString &suggested)> ChooseExportFile;

    // The full path of a row of the files table, as bytes.
    std::string FilePath(int row) const;
    // The context menu of a file row, now open (object name "pmnuFile").
    QMenu *OpenMenu() const { return menu_; }
    void ShowFileMenu(int row, const QPoint &globalPos);
    // The file a menu was opened for, as it was then. Asks first when the
    // program runs as root (object name "TrashFileConfirmation", Cancel the
    // default).
    void MoveFileToTrash(const struct TFolderIdentity &file);
    // Asks first (object name "DeleteFileConfirmation", Cancel the default).
    void AskDeleteFile(const struct TFolderIdentity &file);
    QMessageBox *OpenConfirmation() const { return confirmation_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildFilesPage();
    void BuildTypesPage();
    void FillFiles();
    void FillTypes();
    void Export(const std::string &text, const QString &suggested);
    QString FilesNote() const;
    std::optional<QString> AskFilterNameInDialog(const QString &offered);
    // When the Files or Types page shows a list that the cache left
    // incomplete, walks the folder for its files, once: a walk that did not
    // make it whole (cancelled, or a folder that does not answer) leaves
    // Count Files to the user.
    void CountFilesIfShown();
    void CountFiles();
    // A file left the disk: its row and its share of the tables go, and the
    // bars are counted again from the cache, where the engine has made the
    // folders above it forget their totals.
    void FileGone(const std::string &path);
    void SayWhy(const std::string &why, const std::string &path);
    void TrashFileNow(const struct TFolderIdentity &file);
    // A question about the file, Cancel the default: yes() runs only when
    // the user chose the button act (object name actName) and the disk is
    // free to change.
    void Ask(const char *name, const QString &title, const QString &question, const QString &details,
             const QString &act, const char *actName, const std::function<void()> &yes);
    // With the desktop's default application (the window's URL opener).
    void Open(const std::string &path);

    TWindowPort &w_;
    std::string folder_;
    TFileSummary files_;
    bool cancelled_ = false;
    bool counted_ = false;
    QString unavailable_; // why nothing can be listed; empty when it can
    int rows_ = FirstRows;
    std::optional<std::string> type_; // the type whose files show
    bool countAsked_ = false;  // this page asked for the run under way
    bool countedByPage_ = false; // the list shown came from such a run
    // Both delete themselves when they close.
    QPointer<QMenu> menu_;
    QPointer<QMessageBox> confirmation_;
};
