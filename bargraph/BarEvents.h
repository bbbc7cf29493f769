#pragma once
#include <Qt>
#include <functional>

class TBar;
class TBarGraph;

// Handlers of a bar's mouse events. The sender is the bar itself; x and y are
// in the bar's own pixels.
using TMouseEvent = std::function<void(TBar *sender, Qt::MouseButton button,
                                       Qt::KeyboardModifiers modifiers, int x, int y)>;
using TMouseMoveEvent = std::function<void(TBar *sender, Qt::MouseButtons buttons,
                                           Qt::KeyboardModifiers modifiers, int x, int y)>;
using TBarNotifyEvent = std::function<void(TBar *sender)>;

// The graph's own resize notification; the sender is the graph.
using TGraphNotifyEvent = std::function<void(TBarGraph *sender)>;
