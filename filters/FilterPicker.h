#pragma once
#include "FilterLines.h"

#include <QDialog>

class QLineEdit;
class QListView;
class TFilterNameList;

// A searchable list of every filter, for lists too long for a menu: typing
// narrows the list to the names that hold the text (letter case ignored),
// Enter or a double click takes the current one. Reads the names only as
// rows are shown or searched, so that opening it costs no more than its
// window, however many filters there are.
class TFilterPicker : public QDialog {
    Q_OBJECT
public:
    // filters must outlive the dialog; activeFilterIndex is current at first.
    TFilterPicker(const FilterSet::FilterLines &filters, int activeFilterIndex, QWidget *parent = nullptr);

    // The chosen filter's position, as the menu counts them: k for the k-th
    // filter; -1 when none is chosen.
    int ChosenPosition() const;

    QLineEdit *SearchField() const { return search_; }
    QListView *List() const { return list_; }

private:
    QLineEdit *search_;
    QListView *list_;
    TFilterNameList *model_;
};
