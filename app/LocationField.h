#pragma once
#include <QFrame>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QCompleter;
class QLabel;
class QLineEdit;
class QStringListModel;

// A field above the folders where a folder's path is typed or pasted (Ctrl+L
// opens it). Completion offers the subfolders of the folder typed so far;
// Tab completes as a shell does: the one folder that matches, or as much as
// the folders that match have in common, and then lists them;
// Enter takes a folder that exists and hands it on, otherwise says so beside
// the field and keeps it open; Escape closes it. "~" at the start stands for
// the home folder, and a relative path is taken from the current folder.
class TLocationField : public QFrame {
    Q_OBJECT

public:
    explicit TLocationField(QWidget *parent = nullptr);

    // Shows the field holding `path` (bytes), all of it selected, with the
    // keyboard focus.
    void Open(const std::string &path);
    // Hides the field; the focus goes back to where it was before Open.
    void Close();

    QLineEdit *Edit() const { return edit_; }
    QLabel *Message() const { return message_; }

    // The completions offered for the text as it stands: full paths.
    QStringList Completions() const;

    // What Tab makes of the typed text, given the folders on offer (full
    // paths as typed): the one that starts with it, ended with "/", or the
    // longest start all those that start with it share; the text itself
    // when none does.
    static QString TabCompleted(const QString &typed, const QStringList &choices);
    QCompleter *Completer() const { return completer_; }

    // What a typed text names on disk: "~" worked out, made absolute (bytes).
    static std::string PathOf(const QString &text);

    // How long a look at a typed folder may wait for its file system (the
    // window's stall limit; 0 waits for ever): a folder that does not
    // answer in time is said to, and offers no completions.
    std::function<std::chrono::milliseconds()> StallLimit;

signals:
    // Enter on a folder that exists: its absolute path, as bytes.
    void folderChosen(const std::string &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Take();
    void Complete(const QString &text);
    void CompleteWithTab();
    std::chrono::milliseconds Limit() const;

    QLabel *caption_;
    QLineEdit *edit_;
    QLabel *message_;
    QCompleter *completer_;
    QStringListModel *completions_;
    QString listedFolder_; // the folder whose subfolders completions_ holds
    QWidget *focusBefore_ = nullptr;
};
