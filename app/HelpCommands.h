#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QUrl;

class QMessageBox;
class QWidget;

// The manual (F1, the man page dirspan(1)) and the box about the program.
// The manual opens through the desktop, as every address does (OpenUrl),
// so that a test can see where it went instead of a viewer opening.
class THelpCommands : public QObject {
    Q_OBJECT

public:
    explicit THelpCommands(QWidget &window);

    void OpenManual();
    // Version, what the program is for, and the web site when one is
    // configured (object name "AboutDirspan").
    void ShowAbout();
    // The about box's text: the version, what the program is for, the
    // licence and the web site, each of the last two only when known.
    static QString AboutText(const QString &version, const QString &licence, const QUrl &site);
    // A box this opened that is still open: the about box, or the note
    // that the manual could not be shown (object name "ManualNotShown").
    QMessageBox *OpenBox() const { return box_; }

private:
    void Show(QMessageBox *box);

    QWidget &window_;
    QPointer<QMessageBox> box_; // deletes itself when closed
};
