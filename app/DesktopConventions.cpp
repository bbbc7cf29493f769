// What users expect of any desktop program: Ctrl+Q, Forward after Back, a
// location field, a word about a folder argument that names none, and a
// view without the empty folders.
#include "MainWindow.h"

#include "DisplayText.h"
#include "FolderListing.h"
#include "LocationField.h"
#include "RoutineTrail.h"
#include "ShellTreeView.h"

#include <QAction>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>

#include <filesystem>

void TfrmDirspan::ConnectConventionKeys()
{
    // Closes as the close box does: a run under way is cancelled.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::WindowShortcut);
    connect(quit, &QShortcut::activated, this, [this] {
        if (Allows(TCommand::Close))
            close();
    });

    // On the tool bar, so that they are off during a run.
    auto key = [this](const QKeySequence &sequence, auto command) {
        auto *shortcut = new QShortcut(sequence, ToolBar1);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, Guarded(command));
    };
    for (const QKeySequence &forward : {QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)})
        key(forward, [this] { GoForward(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { ShowLocationField(); });

    connect(panLocation, &TLocationField::folderChosen, this,
            [this](const std::string &path) { Guarded([&] { AnalyseLocation(path); })(); });
}

void TfrmDirspan::GoForward()
{
    Trail::Set("GoForward");
    if (Forward.empty() || !Allows(TCommand::Forward))
        return;
    const std::string next = Forward.back();
    Forward.pop_back();
    // The push keeps the rest of the Forward list; any other move forward
    // starts a new road and drops it.
    Guarded([this] { AddWorkingPathToHistory(true); })();
    WorkingPath = next;
    actFindSizes->trigger();
}

void TfrmDirspan::ShowLocationField()
{
    Trail::Set("ShowLocationField");
    if (!Allows(TCommand::OpenLocationField))
        return;
    panLocation->Open(WorkingPath);
}

void TfrmDirspan::AnalyseLocation(const std::string &path)
{
    Trail::Set("AnalyseLocation");
    // The field stays live during a run; the history waits for its end.
    if (!Allows(TCommand::OpenFolder))
        return;
    actAddWorkingPathToHistory->trigger();
    WorkingPath = path;
    actFindSizes->trigger();
}

// Said once the window shows, which then waits at the folder tree.
void TfrmDirspan::ShowArgumentMessage(const std::string &argument)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(argument, error);
    const QString text = exists ? tr("“%1” is not a folder.") : tr("The folder “%1” does not exist.");
    auto *message = new QMessageBox(QMessageBox::Warning, windowTitle(), text.arg(DisplayText(argument)),
                                    QMessageBox::Ok, this);
    message->setObjectName("ArgumentMessage");
    message->setTextFormat(Qt::PlainText);
    message->setAttribute(Qt::WA_DeleteOnClose);
    connect(message, &QDialog::finished, ShellTreeView1, [this] { ShellTreeView1->setFocus(); });
    QTimer::singleShot(0, message, [message] { message->open(); });
}

void TfrmDirspan::HideEmptyFoldersClick()
{
    Trail::Set("HideEmptyFoldersClick");
    if (!Allows(TCommand::ChangeView))
        return;
    HideEmptyFolders = !HideEmptyFolders;
    RefreshFilterList();
    // The cache answers: the view changes, nothing is counted again.
    actFindSizes->trigger();
}
