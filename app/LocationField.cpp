#include "LocationField.h"

#include "AnswerWithin.h"
#include "DisplayText.h"
#include "FolderCheck.h"
#include "FolderPath.h"
#include "StallTime.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringListModel>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Enough for any folder one would pick from a list.
constexpr std::size_t kMostCompletions = 2000;

std::string Bytes(const QString &text)
{
    return QFile::encodeName(text).toStdString();
}

// The subfolders of `folder` (bytes), sorted, as full paths; nothing when it
// cannot be read.
QStringList SubfolderPaths(const std::string &folder)
{
    QStringList paths;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, std::filesystem::directory_options::skip_permission_denied,
                                                error);
    if (error)
        return paths;
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    for (const auto &entry : entries) {
        std::error_code typeError;
        if (!entry.is_directory(typeError) || typeError)
            continue;
        paths << QFile::decodeName(QByteArray::fromStdString(prefix + entry.path().filename().native()));
        if (static_cast<std::size_t>(paths.size()) >= kMostCompletions)
            break;
    }
    paths.sort(Qt::CaseInsensitive);
    return paths;
}

} // namespace

TLocationField::TLocationField(QWidget *parent) : QFrame(parent)
{
    setObjectName("panLocation");
    caption_ = new QLabel(tr("&Location:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("edtLocation");
    edit_->setClearButtonEnabled(true);
    caption_->setBuddy(edit_);
    message_ = new QLabel(this);
    message_->setObjectName("lblLocationMessage");
    message_->setTextFormat(Qt::PlainText);
    message_->hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(caption_);
    row->addWidget(edit_, 1);
    row->addWidget(message_);

    completions_ = new QStringListModel(this);
    completer_ = new QCompleter(completions_, this);
    completer_->setCaseSensitivity(Qt::CaseSensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setModelSorting(QCompleter::UnsortedModel);
    edit_->setCompleter(completer_);

    connect(edit_, &QLineEdit::textEdited, this, [this](const QString &text) {
        message_->hide();
        Complete(text);
    });
    connect(edit_, &QLineEdit::returnPressed, this, &TLocationField::Take);
    edit_->installEventFilter(this);
    // After the completer's own filter, so that this one sees Tab first.
    completer_->popup()->installEventFilter(this);
    hide();
}

std::string TLocationField::PathOf(const QString &text)
{
    QString typed = text.trimmed();
    if (typed == "~" || typed.startsWith("~/"))
        typed = QDir::homePath() + typed.mid(1);
    return AbsoluteFolderPath(Bytes(typed));
}

void TLocationField::Open(const std::string &path)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus != edit_)
        focusBefore_ = focus;
    edit_->setText(DisplayText(path));
    edit_->selectAll();
    message_->hide();
    Complete(edit_->text());
    show();
    edit_->setFocus(Qt::ShortcutFocusReason);
}

void TLocationField::Close()
{
    completer_->popup()->hide();
    hide();
    QPointer<QWidget> before = focusBefore_;
    focusBefore_ = nullptr;
    if (before && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
}

QStringList TLocationField::Completions() const
{
    return completions_->stringList();
}

// The subfolders of the folder typed so far, up to its last "/".
void TLocationField::Complete(const QString &text)
{
    const qsizetype slash = text.lastIndexOf('/');
    if (slash < 0)
        return;
    const QString folder = text.left(slash + 1);
    if (folder == listedFolder_)
        return;
    listedFolder_ = folder;
    const std::string path = PathOf(folder);
    // Offered as typed: a path typed with "~" completes with "~".
    const std::optional<QStringList> listed = AnswerWithin<QStringList>(Limit(), [path] { return SubfolderPaths(path); });
    if (!listed) {
        message_->setText(tr("This folder is not responding."));
        message_->show();
    }
    QStringList paths = listed.value_or(QStringList());
    const QString absolute = QFile::decodeName(QByteArray::fromStdString(path.ends_with('/') ? path : path + "/"));
    for (QString &p : paths)
        p = folder + p.mid(absolute.size());
    completions_->setStringList(paths);
}

QString TLocationField::TabCompleted(const QString &typed, const QStringList &choices)
{
    QStringList matches;
    for (const QString &choice : choices)
        if (choice.startsWith(typed))
            matches << choice;
    if (matches.isEmpty())
        return typed;
    if (matches.size() == 1)
        return matches.front() + '/';
    QString common = matches.front();
    for (const QString &match : matches) {
        qsizetype same = 0;
        while (same < common.size() && same < match.size() && common[same] == match[same])
            ++same;
        common.truncate(same);
    }
    return common;
}

void TLocationField::CompleteWithTab()
{
    const QString typed = edit_->text();
    Complete(typed);
    const QString completed = TabCompleted(typed, Completions());
    if (completed != typed) {
        edit_->setText(completed);
        message_->hide();
        // A folder completed whole: its own subfolders are on offer next.
        Complete(completed);
    }
    // Completed whole, the folder is chosen and its subfolders wait for the
    // next Tab; otherwise the choices left show.
    const bool chosen = completed != typed && completed.endsWith('/');
    completer_->setCompletionPrefix(completed);
    if (!chosen && completer_->completionCount() > 1)
        completer_->complete();
    else
        completer_->popup()->hide();
}

void TLocationField::Take()
{
    // The completer's popup hands Enter on, and it may choose an entry first.
    const std::string path = PathOf(edit_->text());
    if (edit_->text().trimmed().isEmpty())
        return;
    const TFolderCheck look = CheckFolder(path, Limit());
    if (look != TFolderCheck::Folder) {
        // exists() asks the same file system that has just answered.
        message_->setText(look == TFolderCheck::NotResponding ? tr("This folder is not responding.")
                          : std::filesystem::exists(path)     ? tr("This is not a folder.")
                                                              : tr("There is no such folder."));
        message_->show();
        return;
    }
    Close();
    emit folderChosen(path);
}

std::chrono::milliseconds TLocationField::Limit() const
{
    return StallLimit ? StallLimit() : kStallTime;
}

bool TLocationField::eventFilter(QObject *watched, QEvent *event)
{
    // Tab stays in the field, as in a shell; the popup of choices, while it
    // shows, would otherwise take it for a move to the next control.
    if ((watched == edit_ || watched == completer_->popup()) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        CompleteWithTab();
        return true;
    }
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !completer_->popup()->isVisible()) {
        Close();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
