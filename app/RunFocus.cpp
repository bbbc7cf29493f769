#include "RunFocus.h"

#include "BarGraph.h"

#include <utility>

namespace {

// Whether the bar's folder is `path` or holds it.
bool LeadsTo(const std::string &folder, const std::string &path)
{
    if (folder.empty() || !path.starts_with(folder))
        return false;
    return path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/';
}

} // namespace

TRunFocus::TRunFocus(QWidget &tree, TBarGraph &graph, std::string cameFrom)
    : tree_(&tree), graph_(&graph), cameFrom_(std::move(cameFrom))
{
    QWidget *focus = tree.window()->focusWidget();
    before_ = focus;
    onBar_ = focus && focus == &graph && graph.CurrentBar();
}

TRunFocus::~TRunFocus()
{
    if (!tree_ || !graph_)
        return;
    if (onBar_) {
        if (graph_->Bars().Count() == 0)
            tree_->setFocus(Qt::OtherFocusReason);
        else if (cameFrom_.empty())
            graph_->FocusBar(0);
        else // the bar may come in a later slice: the graph waits for it
            graph_->FocusBarWhere([cameFrom = cameFrom_](const TBar &bar) { return LeadsTo(bar.StringData(), cameFrom); });
        return;
    }
    if (before_ && before_->isEnabled() && before_->isVisible() && tree_->window()->focusWidget() != before_)
        before_->setFocus(Qt::OtherFocusReason);
}
