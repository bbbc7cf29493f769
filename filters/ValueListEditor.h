#pragma once
#include <QTableWidget>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A name the grid refuses, or a list it cannot take. The message names the
// name in quotes.
class ValueListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A two-column grid of name=value lines: the name in the first column, the
// value in the second, one row per line. The user edits cells in place and
// adds and deletes rows from the keyboard:
// - Insert inserts an empty row above the current one, and Down on the last
//   row appends one, both only when the current row has a name;
// - Ctrl+Delete deletes the current row;
// - a row whose name and value are both empty is dropped when the cursor
//   moves to another row;
// - a name that another row already has (letter case ignored), that contains
//   "=" or that is empty is refused: the cell keeps its old name and the
//   refusal shows as a message at the cell (or goes to the error handler, if
//   one is set). A row the grid added may be left with no name at all; it
//   is dropped.
// The grid always shows at least one row, so that there is somewhere to type;
// a row added that way, by Insert or by Down, counts as a line only once it
// holds some text.
class ValueListEditor : public QTableWidget {
    Q_OBJECT

public:
    using ErrorHandler = std::function<void(const std::exception &)>;

    explicit ValueListEditor(QWidget *parent = nullptr);
    ~ValueListEditor() override;

    // Replaces all rows by the lines. A line is split at its first "=": the
    // name before, the value after; a line without "=" is all name. Throws
    // ValueListError, and changes nothing, when two lines have the same
    // non-empty name.
    void SetStrings(const std::vector<std::string> &lines);

    // The rows as name=value lines in row order, an edit in progress
    // included. Text comes back as the bytes it was given as, unless the
    // user changed it.
    std::vector<std::string> Strings();

    // Ends an edit in progress and stores its text, unless it is refused.
    void CommitEdit();

    // Appends an empty row (or goes to the last one, if it is empty) and
    // starts editing its name: the "Add" button.
    void AddFilterRow();
    // Deletes the current row, as Ctrl+Delete does: the "Remove" button.
    void RemoveCurrentRow();

    // Whether every row that holds something has a name. Commits an edit in
    // progress; a row with a filter but no name gets the cursor and the
    // message at its name cell.
    bool CheckNames();

    // The last refusal shown at a cell.
    const QString &LastRefusal() const;

    // Receives every refusal, after the edit that caused it has been undone
    // and control has returned to the event loop (so the handler may open a
    // modal dialog). Without a handler the message shows at the cell. The
    // handler must not throw.
    void SetErrorHandler(ErrorHandler handler);

    // Whether a refusal is still waiting to be handed to the error handler;
    // a dialog holding the grid stays open while one is.
    bool ErrorPending() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    class NameDelegate;
    class RowChange;

    std::string CellBytes(int row, int column) const;
    bool RowHasName(int row) const;
    bool RowIsEmpty(int row) const;
    void AddRow(int row, const std::string &name, const std::string &value, bool added);
    void InsertEmptyRow(int row);
    void DeleteRow(int row);
    bool AcceptName(int row, const QString &name);
    void ReportLater(const ValueListError &error, int row);
    void ShowRefusal(const QString &message, int row);

    NameDelegate *delegate_;
    ErrorHandler errorHandler_;
    int pendingErrors_ = 0;
    QString lastRefusal_;
    bool changingRows_ = false;
};
