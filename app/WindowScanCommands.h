#pragma once
#include "ScanSession.h"
#include "WindowPort.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;
struct TCountHooks;
struct TFolderCount;

// Saved scans in the window: Open Scan… (also a scan file on the command
// line or dropped on the window) shows a scan in place of the disk, with its
// folders in the folder pane; Close Scan goes back to the disk as it was
// left; Save Scan… writes the working folder's subtree as a scan.
//
// A scan is read only: the commands that act on the disk (Explore, Refresh,
// the terminal, the trash) are off while it is shown. It talks to the window
// through TWindowPort only, and holds the scan shown.
class TWindowScanCommands : public QObject {
    Q_OBJECT

public:
    // The window's controls the scan commands stand beside, or turn off
    // while a scan is shown.
    struct TParts {
        QWidget *ToolRow = nullptr;  // the row of tool bars
        QToolBar *ToolBar = nullptr; // the designed tool bar: the Scans bar follows it, in its look
        QToolButton *Explore = nullptr;
        QToolButton *Refresh = nullptr;
    };
    using TChooseFile = std::function<std::string(bool save, const std::string &suggested)>;

    // The scan's folder pane goes into treePane, below the disk's tree;
    // choose asks for a scan file (the window's, which tests replace).
    TWindowScanCommands(TWindowPort &window, QWidget *treePane, QWidget *diskTree, const TChooseFile &choose);
    // The Scans button and its menu, once the tool bars stand.
    void BuildControls(const TParts &parts);
    // The usual choice of a scan file: a file dialog over parent.
    static TChooseFile DefaultChooser(QWidget *parent);

    // The scan shown in place of the disk; null while the disk is shown.
    TScanSession *Shown() const { return session_.get(); }

    QToolBar *ToolBar2 = nullptr; // the Scans button, beside the designed tool bar
    QToolButton *tbtnScan = nullptr;
    QMenu *pmnuScan = nullptr;
    QAction *actOpenScan = nullptr;
    QAction *actSaveScan = nullptr;
    QAction *actCloseScan = nullptr;
    QTreeView *ScanTreeView1 = nullptr; // the scan's folders, in the tree's place

    void OpenScanClick();
    void SaveScanClick();
    void OpenScan(const std::string &file);
    void SaveScan(const std::string &file);
    void CloseScan();
    // Back to the disk's folder, Back and Forward as the scan found them;
    // the caller shows what it wants.
    void LeaveScan();
    void ScanTreeView1DblClick();
    // Counts a folder of the scan for a run, letting the window answer now
    // and then so that Cancel is heard.
    void CountInScan(const std::string &path, const std::string &filter, TFolderCount &count,
                     const TCountHooks &hooks);
    void FollowInScanTree(const std::string &path);

private:
    void ShowScan(std::unique_ptr<TScanSession> session);
    void ShowScanState();
    void ShowMessage(const char *name, bool warning, const QString &text, const QString &details);

    TWindowPort &w_;
    QWidget *diskTree_;
    const TChooseFile &choose_;
    TParts parts_;
    std::unique_ptr<TScanSession> session_;
    QString exploreHint_, refreshHint_; // while a scan turns them off
};
