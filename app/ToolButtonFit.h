#pragma once
#include <QSize>
#include <QString>

class QToolButton;

// The designed size of a tool button, or larger where its caption needs it:
// a larger desktop font or a long filter name would otherwise be cut. The
// caption is measured in the button's font, its picture above it; `arrow`
// is the width of a drop-down button's arrow, part of `designed`.
QSize FittedToolButtonSize(const QToolButton &button, QSize designed, int arrow = 0);

// The filter button's hint; it starts with the active filter's whole name
// when the button shows it cut.
QString FilterButtonHint(const QString &activeName);
