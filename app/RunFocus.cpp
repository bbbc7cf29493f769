#include "RunFocus.h"

#include "BarGraph.h"

TRunFocus::TRunFocus(QWidget &tree, TBarGraph &graph) : tree_(&tree), graph_(&graph)
{
    QWidget *focus = tree.window()->focusWidget();
    before_ = focus;
    onBar_ = focus && qobject_cast<TBar *>(focus) && focus->parentWidget() == &graph;
}

TRunFocus::~TRunFocus()
{
    if (!tree_ || !graph_)
        return;
    if (onBar_) {
        if (graph_->Bars().Count() > 0)
            graph_->FocusBar(0);
        else
            tree_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (before_ && before_->isEnabled() && before_->isVisible() && tree_->window()->focusWidget() != before_)
        before_->setFocus(Qt::OtherFocusReason);
}
