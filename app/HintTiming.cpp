#include "HintTiming.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

// The application's style with no pause before a hint.
class THintAtOnceStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void ShowHintsAtOnce()
{
    // The pause is asked of the application's style, not of the widget's.
    if (dynamic_cast<THintAtOnceStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new THintAtOnceStyle(QStyleFactory::create(QApplication::style()->name())));
}
