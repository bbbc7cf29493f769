#include "EditFileFilters.h"

#include "DesktopFont.h"
#include "ValueListEditor.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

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
    panel->setFixedHeight(41);
    Panel1 = panel;

    // Each button its designed size, or wider where a larger desktop font
    // needs it for the caption.
    auto button = [this](const QString &caption, int width) {
        auto *b = new QPushButton(caption, Panel1);
        const QFontMetrics metrics(b->font());
        b->setFixedSize(std::max(width, metrics.horizontalAdvance(caption) + 16), std::max(25, metrics.height() + 8));
        return b;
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
    panel->setFixedHeight(std::max(41, btnOK->height() + 16));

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

    // Qt limits the client area; the frame around it is the window
    // manager's.
    setMinimumSize(300, 200);
    resize(319, 296);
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
