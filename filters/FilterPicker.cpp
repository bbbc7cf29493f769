/*
 * Shows the filters in a dialog with a search field above a list, and turns the chosen row back
 * into a filter position. Each change of the search text makes the model collect the matching line
 * numbers, after which the dialog picks a current row and enables OK only when there is one. The
 * model maps rows to lines in both directions, so the active filter can be found at the start and
 * the choice read at the end. The model refers to the caller's filter list, which must stay alive
 * and unchanged while the dialog is in use.
 */
#include "FilterPicker.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <vector>

// The filters' names, all of them or those that hold a text. A row is
// decoded when the view asks for it.
class TFilterNameList : public QAbstractListModel {
public:
    explicit TFilterNameList(const FilterSet::FilterLines &filters, QObject *parent)
        : QAbstractListModel(parent), filters_(filters)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        return static_cast<int>(searching_ ? matches_.size() : filters_.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const std::size_t line = LineAt(index.row());
        if (line >= filters_.size())
            return {};
        return NameText(line);
    }

    QString NameText(std::size_t line) const
    {
        const std::string name = FilterSet::NameOf(filters_[line]);
        return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    }

    // The filter line of a row.
    std::size_t LineAt(int row) const
    {
        return searching_ ? matches_.at(static_cast<std::size_t>(row)) : static_cast<std::size_t>(row);
    }

    // The row of a filter line; -1 when it is not listed.
    int RowOf(std::size_t line) const
    {
        // Without a search, rows and lines have the same numbers.
        if (!searching_)
            return line < filters_.size() ? static_cast<int>(line) : -1;
        const auto found = std::lower_bound(matches_.begin(), matches_.end(), line);
        return found != matches_.end() && *found == line ? static_cast<int>(found - matches_.begin()) : -1;
    }

    void Search(const QString &text)
    {
        // The reset makes the view drop its current row, so whoever calls this has to choose one
        // again afterwards.
        beginResetModel();
        // Typing on narrows what was found: only those are looked at again.
        const bool narrower = searching_ && text.contains(text_, Qt::CaseInsensitive);
        // Gathered apart from matches_, which a narrowing search still reads below.
        std::vector<std::size_t> found;
        if (!text.isEmpty()) {
            // Text in ASCII is looked for in the names' bytes as they are:
            // no name is decoded or copied.
            bool ascii = true;
            for (const QChar c : text)
                ascii = ascii && c.unicode() < 0x80;
            // The needle is lowered once here; the comparison below then lowers only the name's
            // side. Bytes outside A to Z, those of encoded characters included, are compared as
            // they are.
            const std::string needle = text.toLower().toStdString();
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
            const auto look = [&](std::size_t i) {
                bool holds;
                if (ascii) {
                    const std::string_view line = filters_[i];
                    const std::size_t equals = line.find('=');
                    // A line without "=" has an empty name, as in NameOf, so no search text finds
                    // it.
                    const std::string_view name = equals == std::string_view::npos ? std::string_view() : line.substr(0, equals);
                    holds = std::search(name.begin(), name.end(), needle.begin(), needle.end(),
                                        [&](char a, char b) { return lower(a) == b; }) != name.end();
                } else {
                    holds = NameText(i).contains(text, Qt::CaseInsensitive);
                }
                if (holds)
                    found.push_back(i);
            };
            // Both walks go upward through the lines, which keeps matches_ sorted as RowOf needs
            // it. Going from "sr" to "src" looks only at the earlier matches; going back to "sr"
            // looks at the whole list again.
            if (narrower)
                for (const std::size_t i : matches_)
                    look(i);
            else
                for (std::size_t i = 0; i < filters_.size(); ++i)
                    look(i);
        }
        matches_ = std::move(found);
        // This flag tells an empty search, which lists every filter, from a search that found
        // nothing and lists none: matches_ is empty in both cases.
        searching_ = !text.isEmpty();
        text_ = text;
        endResetModel();
    }

private:
    const FilterSet::FilterLines &filters_;
    bool searching_ = false;
    QString text_;
    std::vector<std::size_t> matches_;
};

namespace {

// Up and Down in the search field move in the list, so that the hands can
// stay on the keys.
class TListKeys : public QObject {
public:
    TListKeys(QListView *list, QObject *parent) : QObject(parent), list_(list) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *press = static_cast<QKeyEvent *>(event);
            const int key = press->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
                // The list gets an event of its own, handled before sendEvent returns, so a copy
                // on the stack is enough.
                QKeyEvent copy(QEvent::KeyPress, key, press->modifiers(), press->text());
                QCoreApplication::sendEvent(list_, &copy);
                // Stops the key here, so that the search field does not act on it as well. Other
                // keys, such as Left and Right, still reach the field.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView *list_;
};

} // namespace

TFilterPicker::TFilterPicker(const FilterSet::FilterLines &filters, int activeFilterIndex, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFilterPicker"));
    setWindowTitle(tr("Filters"));
    auto *layout = new QVBoxLayout(this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("edtFilterSearch"));
    search_->setPlaceholderText(tr("Search"));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("lstFilters"));
    // Rows of one height: the view then lays out only what it shows.
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new TFilterNameList(filters, this);
    list_->setModel(model_);
    layout->addWidget(list_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListView::doubleClicked, this, &QDialog::accept);
    search_->installEventFilter(new TListKeys(list_, this));

    const auto current = [this] { return list_->currentIndex().isValid(); };
    const auto follow = [this, buttons, current] {
        // A current row that is still valid is kept; otherwise the first row is taken. With no
        // rows there is no current one, and OK is disabled.
        if (!current() && model_->rowCount() > 0)
            list_->setCurrentIndex(model_->index(0));
        buttons->button(QDialogButtonBox::Ok)->setEnabled(current());
    };
    connect(search_, &QLineEdit::textChanged, this, [this, follow](const QString &text) {
        // The search comes first: its reset clears the current row, which follow() then sets to
        // the first match.
        model_->Search(text);
        follow();
    });
    if (activeFilterIndex >= 1) {
        const int row = model_->RowOf(static_cast<std::size_t>(activeFilterIndex) - 1);
        if (row >= 0) {
            list_->setCurrentIndex(model_->index(row));
            list_->scrollTo(list_->currentIndex(), QAbstractItemView::PositionAtCenter);
        }
    }
    // Runs after the active filter was selected, so it falls back to the first row only when there
    // was none to select.
    follow();
    search_->setFocus();
    resize(360, 420);
}

int TFilterPicker::ChosenPosition() const
{
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid())
        return -1;
    return static_cast<int>(model_->LineAt(current.row())) + 1;
}
