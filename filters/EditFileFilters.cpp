#include "EditFileFilters.h"

#include "ValueListEditor.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditFileFilters::TfrmEditFileFilters(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Edit File Filters"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    ValueListEditor1 = new ValueListEditor(this);

    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setFixedHeight(41);
    Panel1 = panel;

    btnOK = new QPushButton(QStringLiteral("OK"), Panel1);
    btnOK->setFixedSize(75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), Panel1);
    btnCancel->setFixedSize(75, 25);

    // OK keeps its place at the left; Cancel keeps its distance to the
    // right edge. The margins are measured from the panel's outer edge.
    const int edge = panel->frameWidth();
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(8 - edge, 8 - edge, 7 - edge, 8 - edge);
    buttons->setSpacing(0);
    buttons->addWidget(btnOK);
    buttons->addStretch();
    buttons->addWidget(btnCancel);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ValueListEditor1, 1);
    column->addWidget(Panel1);

    connect(btnOK, &QPushButton::clicked, this, &TfrmEditFileFilters::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditFileFilters::reject);

    // Qt limits the client area; the frame around it is the window
    // manager's.
    setMinimumSize(300, 200);
    resize(319, 296);
}

void TfrmEditFileFilters::accept()
{
    ValueListEditor1->CommitEdit();
    if (ValueListEditor1->ErrorPending())
        return;
    done(ModalResultOk);
}

void TfrmEditFileFilters::reject()
{
    done(ModalResultCancel);
}
