#pragma once
// Mouse actions on a bar of a TBarGraph, sent to the graph at the bar's
// place, where a user's pointer would be. `at` is in the bar's own pixels; a
// null point (the default) stands for the bar's centre, as with QTest.
#include "BarGraph.h"

#include <QTest>

inline QPoint OnBar(const TBar *bar, QPoint at = QPoint())
{
    const QRect bounds = bar->Graph()->BarRect(bar);
    return bounds.topLeft() + (at.isNull() ? QRect(QPoint(0, 0), bounds.size()).center() : at);
}

inline void PressBar(const TBar *bar, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                     QPoint at = QPoint())
{
    QTest::mousePress(bar->Graph(), button, modifiers, OnBar(bar, at));
}

inline void ReleaseBar(const TBar *bar, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                       QPoint at = QPoint())
{
    QTest::mouseRelease(bar->Graph(), button, modifiers, OnBar(bar, at));
}

inline void ClickBar(const TBar *bar, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                     QPoint at = QPoint())
{
    QTest::mouseClick(bar->Graph(), button, modifiers, OnBar(bar, at));
}

inline void DoubleClickBar(const TBar *bar, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                           QPoint at = QPoint())
{
    QTest::mouseDClick(bar->Graph(), button, modifiers, OnBar(bar, at));
}

inline void MoveOverBar(const TBar *bar, QPoint at = QPoint())
{
    QTest::mouseMove(bar->Graph(), OnBar(bar, at));
}

// The bar as painted in its graph.
inline QImage GrabBar(const TBar *bar)
{
    return bar->Graph()->grab(bar->Graph()->BarRect(bar)).toImage();
}
