#pragma once
#include <limits>

// How long a hint stays once shown: as long as the pointer rests on its
// widget. Give it to QWidget::setToolTipDuration.
constexpr int kHintStays = std::numeric_limits<int>::max();

// Makes every hint of the application show as soon as the pointer rests on
// its widget, without the style's pause. Safe to call more than once.
void ShowHintsAtOnce();
