#pragma once
#include <QDialog>

class QPushButton;
class QWidget;
class ValueListEditor;

// The dialog in which the user edits the filter list. It holds the grid,
// OK, Add, Remove and Cancel; the caller fills the grid, shows the dialog modally and,
// after OK, reads the grid back.
class TfrmEditFileFilters : public QDialog {
    Q_OBJECT

public:
    // The results exec() gives: OK, and Cancel (also Esc and the close box).
    static constexpr int ModalResultOk = QDialog::Accepted;
    static constexpr int ModalResultCancel = 2;

    explicit TfrmEditFileFilters(QWidget *parent = nullptr);

    ValueListEditor *ValueListEditor1;
    QWidget *Panel1;
    QPushButton *btnOK;
    QPushButton *btnAdd;    // appends a row and starts on its name
    QPushButton *btnRemove; // deletes the current row
    QPushButton *btnCancel;

public slots:
    // Commits an edit in progress first; stays open while the grid has a
    // refused name still to report, or a filter without a name, so the user
    // sees the refusal before the list is taken.
    void accept() override;
    void reject() override;

protected:
    // A new font (the desktop's, or one set on the dialog) resizes the
    // buttons, and the dialog keeps room for them.
    void changeEvent(QEvent *event) override;

private:
    void FitToFont();
};
