/*
 * Lets the base class handle each press or release, then calls the owner's callback if one is set.
 */
#include "TMemo.h"

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent) {}

void TMemo::mousePressEvent(QMouseEvent *event)
{
    QPlainTextEdit::mousePressEvent(event);
    if (OnMouseDown)
        OnMouseDown(event);
}

void TMemo::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    if (OnMouseUp)
        OnMouseUp(event);
}
