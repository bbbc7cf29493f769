#include "EditFileFilters.h"

#include "DesktopFont.h"
#include "ValueListEditor.h"

#include <QFont>
#include <QFontMetrics>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A button of its designed size, or larger where the font's caption needs
// it: asked again whenever the layout asks, so a font set later (a larger
// desktop font, or the dialog's own) widens it and the layout makes room.
class TCaptionButton : public QPushButton {
public:
    TCaptionButton(const QString &caption, int designedWidth, QWidget *parent)
        : QPushButton(caption, parent), designedWidth_(designedWidth)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {std::max(designedWidth_, metrics.horizontalAdvance(text()) + 16), std::max(25, metrics.height() + 8)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int designedWidth_;
};

} // namespace

TfrmEditFileFilters::TfrmEditFileFilters(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Edit File Filters"));
    setFont(DesktopFont::PixelFont(QStringLiteral("Arial"), 13));

    ValueListEditor1 = new ValueListEditor(this);

    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    // As tall as its buttons and margins make it.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Panel1 = panel;

    auto button = [this](const QString &caption, int width) -> QPushButton * {
        return new TCaptionButton(caption, width, Panel1);
    };
    btnOK = button(tr("OK"), 75);
    btnOK->setDefault(true);
    btnAdd = button(tr("Add"), 60);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setAutoDefault(false);
    btnRemove = button(tr("Remove"), 60);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setAutoDefault(false);
    btnCancel = button(tr("Cancel"), 75);

    // OK keeps its place at the left; Cancel keeps its distance to the
    // right edge. The margins are measured from the panel's outer edge.
    const int edge = panel->frameWidth();
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(8 - edge, 8 - edge, 7 - edge, 8 - edge);
    buttons->setSpacing(0);
    buttons->addWidget(btnOK);
    buttons->addSpacing(8);
    buttons->addWidget(btnAdd);
    buttons->addSpacing(4);
    buttons->addWidget(btnRemove);
    buttons->addStretch();
    buttons->addWidget(btnCancel);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ValueListEditor1, 1);
    column->addWidget(Panel1);

    connect(btnOK, &QPushButton::clicked, this, &TfrmEditFileFilters::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditFileFilters::reject);
    connect(btnAdd, &QPushButton::clicked, ValueListEditor1, &ValueListEditor::AddFilterRow);
    connect(btnRemove, &QPushButton::clicked, ValueListEditor1, &ValueListEditor::RemoveCurrentRow);

    FitToFont();
    resize(QSize(319, 296).expandedTo(minimumSize()));
}

void TfrmEditFileFilters::FitToFont()
{
    // Qt limits the client area; the frame around it is the window
    // manager's. Never so narrow that the buttons overlap.
    if (!layout())
        return; // the font set before the controls are made
    layout()->activate();
    setMinimumSize(QSize(300, 200).expandedTo(layout()->minimumSize()));
}

void TfrmEditFileFilters::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitToFont();
        resize(size().expandedTo(minimumSize()));
    }
}

void TfrmEditFileFilters::accept()
{
    // A refused name, or a filter left without one, keeps the dialog open
    // with the message at the cell.
    if (!ValueListEditor1->CheckNames())
        return;
    done(ModalResultOk);
}

void TfrmEditFileFilters::reject()
{
    done(ModalResultCancel);
}
