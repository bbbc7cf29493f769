#pragma once
#include <QPlainTextEdit>
#include <functional>

class QMouseEvent;

// A multi-line text box that tells its owner about mouse presses and
// releases after handling them itself, so an owner's handler sees (and may
// replace) the selection the mouse has just made.
class TMemo : public QPlainTextEdit {
public:
    using MouseHandler = std::function<void(QMouseEvent *event)>;

    explicit TMemo(QWidget *parent = nullptr);

    MouseHandler OnMouseDown;
    MouseHandler OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
