/*
 * Opens the manual through the desktop and shows the program's two boxes, the about box and the
 * note that no manual viewer was found. Both boxes go through Show, which keeps at most one of
 * them open and lets each delete itself when closed. Links in the about box are sent to OpenUrl as
 * the manual's address is.
 */
#include "HelpCommands.h"

#include "SiteAddresses.h"
#include "UrlOpener.h"
#include "Version.h"

#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QShortcut>
#include <QUrl>
#include <QWidget>
#include <QtGlobal>

THelpCommands::THelpCommands(QWidget &window) : QObject(&window), window_(window)
{
    auto *manual = new QShortcut(QKeySequence::HelpContents, &window);
    manual->setContext(Qt::WindowShortcut);
    connect(manual, &QShortcut::activated, this, &THelpCommands::OpenManual);
}

void THelpCommands::OpenManual()
{
    // man: addresses are the desktop's way to a manual page: its help
    // viewer shows it. Where none does, the page is still in a terminal.
    bool opened = false;
    // An exception counts as "not opened", so the user still gets the note below.
    try {
        opened = OpenUrl(QUrl(QStringLiteral("man:dirspan(1)")));
    } catch (...) {
    }
    if (opened)
        return;
    auto *box = new QMessageBox(QMessageBox::Information, tr("Manual"),
                                tr("No program on this desktop shows manual pages. The manual is also in a "
                                   "terminal: man dirspan"),
                                QMessageBox::Close, &window_);
    box->setObjectName("ManualNotShown");
    Show(box);
}

QString THelpCommands::AboutText(const QString &version, const QString &licence, const QUrl &site)
{
    // The text is shown as rich text, so each value put in from outside is escaped; a "<" in one
    // would otherwise be read as markup.
    QString text = tr("<p><b>Dirspan %1</b></p><p>Shows where the space on a disk goes: one bar for each "
                      "subfolder, largest first, for the files a filter chooses.</p>")
                       .arg(version.toHtmlEscaped());
    if (!licence.isEmpty())
        text += tr("<p>Licence: %1</p>").arg(licence.toHtmlEscaped());
    if (!site.isEmpty())
        text += QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(site.toString().toHtmlEscaped());
    text += tr("<p>Built with Qt %1. Press F1 for the manual.</p>").arg(QStringLiteral(QT_VERSION_STR));
    return text;
}

void THelpCommands::ShowAbout()
{
    const QString text =
        AboutText(QStringLiteral(DIRSPAN_VERSION), QStringLiteral(DIRSPAN_LICENSE), WebSiteUrl());
    auto *box = new QMessageBox(QMessageBox::NoIcon, tr("About Dirspan"), text, QMessageBox::Close, &window_);
    box->setObjectName("AboutDirspan");
    box->setTextFormat(Qt::RichText);
    // The link goes through the desktop as every address does.
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // This is the name Qt gives the text label inside a message box. With external links on, the
    // label would open the address itself and not emit linkActivated. If the label is not found,
    // the box is still shown.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this, [](const QString &link) {
            try {
                OpenUrl(QUrl(link));
            } catch (...) {
                // A courtesy, as the logo's: nothing to report.
            }
        });
    }
    Show(box);
}

// Replaces a box that is still open. box_ is a QPointer, so it turns null once the closed box is
// deleted; open() returns at once, without waiting for an answer.
void THelpCommands::Show(QMessageBox *box)
{
    if (box_)
        box_->close();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box_ = box;
    box->open();
}
