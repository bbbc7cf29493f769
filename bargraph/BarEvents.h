#pragma once
#include <Qt>
#include <functional>
#include <utility>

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

// A handler the graph gives to the bars it adds: assigned and called like the
// std::function it holds, and counting its assignments, so that the graph
// can tell cheaply whether the bars it adds now answer with the handlers of
// the bars added before.
template <class Function>
class TBarHandler;

template <class Result, class... Args>
class TBarHandler<std::function<Result(Args...)>> {
public:
    using Function = std::function<Result(Args...)>;

    TBarHandler() = default;
    TBarHandler(const TBarHandler &) = default;
    TBarHandler &operator=(const TBarHandler &other)
    {
        m_function = other.m_function;
        ++m_assignments;
        return *this;
    }
    template <class F>
    TBarHandler &operator=(F &&function)
    {
        m_function = std::forward<F>(function);
        ++m_assignments;
        return *this;
    }

    Result operator()(Args... args) const { return m_function(std::forward<Args>(args)...); }
    explicit operator bool() const { return static_cast<bool>(m_function); }
    // The handler itself (a TBarHandler is callable, so a std::function made
    // from one would wrap it rather than copy what it holds).
    const Function &Get() const { return m_function; }

    unsigned Assignments() const { return m_assignments; }

private:
    Function m_function;
    unsigned m_assignments = 0;
};
