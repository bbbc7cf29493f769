#include "ValueListEditor.h"

#include "CaseFold.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The bytes a cell was filled with, kept so that text which is not valid
// UTF-8 comes back unchanged when the user leaves it alone.
constexpr int BytesRole = Qt::UserRole;
// Set on the name cell of a row the grid added itself (Insert, Down, the
// row of an empty grid) rather than one filled from a line.
constexpr int AddedRole = Qt::UserRole + 1;

QString Decode(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString Quoted(const QString &name)
{
    return "\"" + name + "\"";
}

QString NameNeeded()
{
    return QCoreApplication::translate("ValueListEditor", "A filter needs a name.");
}

} // namespace

// Checks names as they are committed from the cell editor, and remembers the
// editor so that an edit in progress can be committed on request.
class ValueListEditor::NameDelegate : public QStyledItemDelegate {
public:
    explicit NameDelegate(ValueListEditor *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor_ = editor;
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (index.column() == 0) {
            const auto *lineEdit = qobject_cast<QLineEdit *>(editor);
            if (lineEdit != nullptr && !grid_->AcceptName(index.row(), lineEdit->text()))
                return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    QWidget *Editor() const { return editor_; }

private:
    ValueListEditor *grid_;
    mutable QPointer<QWidget> editor_;
};

// Rows added, removed or the cursor placed by the grid itself are no cursor
// moves of the user's: no empty row is dropped meanwhile.
class ValueListEditor::RowChange {
public:
    explicit RowChange(ValueListEditor &grid) : grid_(grid), was_(grid.changingRows_)
    {
        grid_.changingRows_ = true;
    }
    ~RowChange() { grid_.changingRows_ = was_; }
    RowChange(const RowChange &) = delete;
    RowChange &operator=(const RowChange &) = delete;

private:
    ValueListEditor &grid_;
    bool was_;
};

ValueListEditor::ValueListEditor(QWidget *parent)
    : QTableWidget(0, 2, parent), delegate_(new NameDelegate(this))
{
    setItemDelegate(delegate_);
    setHorizontalHeaderLabels({tr("Filter Name"), tr("Filter")});

    QHeaderView *columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The name column keeps the width the user gives it; the value column
    // takes the rest of the width, as the dialog grows or shrinks.
    columns->setSectionResizeMode(0, QHeaderView::Interactive);
    columns->setSectionResizeMode(1, QHeaderView::Stretch);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false); // titles only: no column selection
    setColumnWidth(0, 115);

    QHeaderView *rows = verticalHeader();
    rows->setMinimumSectionSize(8);
    rows->setDefaultSectionSize(20);
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setHighlightSections(false);
    rows->setMinimumWidth(10);

    setShowGrid(true);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setTracking(true);

    SetStrings({});
}

ValueListEditor::~ValueListEditor() = default;

void ValueListEditor::SetStrings(const std::vector<std::string> &lines)
{
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(lines.size());
    for (const std::string &line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            rows.emplace_back(line, std::string());
        else
            rows.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string &name = rows[i].first;
        if (name.empty())
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (FilterSet::NamesEqual(rows[j].first, name))
                throw ValueListError("The filter name \"" + name + "\" occurs more than once.");
        }
    }

    const RowChange change(*this);
    setRowCount(0);
    for (const auto &[name, value] : rows)
        AddRow(rowCount(), name, value, false);
    if (rowCount() == 0)
        AddRow(0, {}, {}, true);
    setCurrentCell(0, 0);
}

std::vector<std::string> ValueListEditor::Strings()
{
    CommitEdit();
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(rowCount()));
    for (int row = 0; row < rowCount(); ++row) {
        const bool added = item(row, 0)->data(AddedRole).toBool();
        if (added && RowIsEmpty(row))
            continue;
        lines.push_back(CellBytes(row, 0) + "=" + CellBytes(row, 1));
    }
    return lines;
}

void ValueListEditor::CommitEdit()
{
    QWidget *editor = delegate_->Editor();
    if (state() != QAbstractItemView::EditingState || editor == nullptr)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ValueListEditor::SetErrorHandler(ErrorHandler handler)
{
    errorHandler_ = std::move(handler);
}

bool ValueListEditor::ErrorPending() const
{
    return pendingErrors_ > 0;
}

void ValueListEditor::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int row = currentRow();

    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier && row >= 0) {
        CommitEdit();
        if (RowHasName(row))
            InsertEmptyRow(row);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down && modifiers == Qt::NoModifier && row >= 0 && row == rowCount() - 1) {
        CommitEdit();
        if (RowHasName(row))
            InsertEmptyRow(row + 1);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier && row >= 0) {
        DeleteRow(row);
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void ValueListEditor::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class commits an edit in progress on the row being left, so
    // the row is judged by what was typed into it.
    QTableWidget::currentChanged(current, previous);
    if (changingRows_ || !current.isValid() || !previous.isValid() || current.row() == previous.row())
        return;
    const int left = previous.row();
    if (left < rowCount() && RowIsEmpty(left)) {
        const RowChange change(*this);
        removeRow(left);
    }
}

std::string ValueListEditor::CellBytes(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    if (cell == nullptr)
        return {};
    const QString text = cell->text();
    const QVariant bytes = cell->data(BytesRole);
    if (bytes.isValid() && QFile::decodeName(bytes.toByteArray()) == text)
        return bytes.toByteArray().toStdString();
    return QFile::encodeName(text).toStdString();
}

bool ValueListEditor::RowHasName(int row) const
{
    return !CellBytes(row, 0).empty();
}

bool ValueListEditor::RowIsEmpty(int row) const
{
    return CellBytes(row, 0).empty() && CellBytes(row, 1).empty();
}

void ValueListEditor::AddRow(int row, const std::string &name, const std::string &value, bool added)
{
    insertRow(row);
    auto *nameCell = new QTableWidgetItem(Decode(name));
    nameCell->setData(BytesRole, QByteArray::fromStdString(name));
    nameCell->setData(AddedRole, added);
    auto *valueCell = new QTableWidgetItem(Decode(value));
    valueCell->setData(BytesRole, QByteArray::fromStdString(value));
    setItem(row, 0, nameCell);
    setItem(row, 1, valueCell);
    // The row header is only a handle for sizing the row: no number.
    setVerticalHeaderItem(row, new QTableWidgetItem(QString()));
}

void ValueListEditor::InsertEmptyRow(int row)
{
    {
        const RowChange change(*this);
        AddRow(row, {}, {}, true);
    }
    // Leaving the row that had the cursor is a move like any other; that row
    // has a name, so it stays.
    setCurrentCell(row, 0);
}

void ValueListEditor::DeleteRow(int row)
{
    const int column = std::max(currentColumn(), 0);
    const RowChange change(*this);
    removeRow(row);
    if (rowCount() == 0)
        AddRow(0, {}, {}, true);
    // The cursor stays at the same place, on the row that moved up into it.
    setCurrentCell(std::min(row, rowCount() - 1), column);
}

bool ValueListEditor::AcceptName(int row, const QString &name)
{
    const QTableWidgetItem *cell = item(row, 0);
    if (cell != nullptr && cell->text() == name)
        return true;
    if (name.contains(QLatin1Char('='))) {
        ReportLater(ValueListError(tr("The filter name %1 contains \"=\", which a name cannot hold.").arg(Quoted(name)).toStdString()), row);
        return false;
    }
    const std::string bytes = QFile::encodeName(name).toStdString();
    if (bytes.empty()) {
        // A filter without a name would be a blank menu item and a blank
        // button. A row the grid added itself may stay empty: it is dropped.
        if (cell != nullptr && cell->data(AddedRole).toBool() && CellBytes(row, 0).empty())
            return true;
        ReportLater(ValueListError(NameNeeded().toStdString()), row);
        return false;
    }
    for (int other = 0; other < rowCount(); ++other) {
        if (other != row && FilterSet::NamesEqual(CellBytes(other, 0), bytes)) {
            ReportLater(ValueListError(tr("A filter named %1 already exists.").arg(Quoted(name)).toStdString()), row);
            return false;
        }
    }
    return true;
}

void ValueListEditor::AddFilterRow()
{
    CommitEdit();
    int row = rowCount() - 1;
    if (row < 0 || !RowIsEmpty(row)) {
        row = rowCount();
        InsertEmptyRow(row);
    } else {
        setCurrentCell(row, 0);
    }
    editItem(item(row, 0));
}

void ValueListEditor::RemoveCurrentRow()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // An edit in progress goes with its row, refused or not.
    if (QWidget *editor = delegate_->Editor(); editor != nullptr && state() == QAbstractItemView::EditingState)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    DeleteRow(row);
}

bool ValueListEditor::CheckNames()
{
    CommitEdit();
    if (ErrorPending())
        return false;
    for (int row = 0; row < rowCount(); ++row) {
        if (!RowHasName(row) && !RowIsEmpty(row)) {
            setCurrentCell(row, 0);
            ShowRefusal(NameNeeded(), row);
            return false;
        }
    }
    return true;
}

const QString &ValueListEditor::LastRefusal() const
{
    return lastRefusal_;
}

void ValueListEditor::ShowRefusal(const QString &message, int row)
{
    lastRefusal_ = message;
    const QRect cell = visualRect(model()->index(row, 0));
    const QPoint at = viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0));
    QToolTip::showText(at, message, viewport(), cell, 10000);
}

void ValueListEditor::ReportLater(const ValueListError &error, int row)
{
    // The refusal happens while the cell editor commits, often on its way
    // out after losing the focus; a dialog opened right there would pull the
    // focus again and commit a second time. So it is reported once the
    // editor has closed.
    ++pendingErrors_;
    QMetaObject::invokeMethod(
        this,
        [this, error, row] {
            --pendingErrors_;
            if (errorHandler_)
                errorHandler_(error);
            else if (row < rowCount())
                ShowRefusal(QFile::decodeName(error.what()), row);
        },
        Qt::QueuedConnection);
}
