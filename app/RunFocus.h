#pragma once
#include <QPointer>
#include <QWidget>

#include <string>

class TBarGraph;

// Keeps the keyboard where it was across an analysis run, which disables the
// controls and so takes the focus away. The focus goes back to the widget
// that had it; when that was a bar, which the run replaces, to the new bar
// of `cameFrom` or of the folder that leads down to it (after Back), else to
// the first new bar, or to the folder tree when there are none.
class TRunFocus {
public:
    TRunFocus(QWidget &tree, TBarGraph &graph, std::string cameFrom = {});
    ~TRunFocus();
    TRunFocus(const TRunFocus &) = delete;
    TRunFocus &operator=(const TRunFocus &) = delete;

private:
    QPointer<QWidget> tree_;
    QPointer<TBarGraph> graph_;
    QPointer<QWidget> before_;
    bool onBar_ = false;
    std::string cameFrom_;
};
