#include "ToolButtonFit.h"

#include "FilterMenu.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QToolButton>

QSize FittedToolButtonSize(const QToolButton &button, QSize designed, int arrow)
{
    // The caption as drawn: "&x" shows as an underlined x, "&&" as "&".
    QString caption = button.text();
    caption.replace(QRegularExpression("&(.)"), "\\1");
    const QFontMetrics metrics(button.font());
    // Room around the caption and between picture and caption, as the
    // designed size leaves it for the default font.
    constexpr int sides = 10, aboveAndBelow = 8;
    const QSize needed(metrics.horizontalAdvance(caption) + sides + arrow,
                       button.iconSize().height() + metrics.height() + aboveAndBelow);
    return designed.expandedTo(needed);
}

QString FilterButtonHint(const QString &activeName)
{
    const QString hint =
        QCoreApplication::translate("TfrmDirspan", "Edit the file filters; the arrow chooses one (Alt+Down)");
    if (activeName.size() <= FilterMenu::kButtonCaptionChars)
        return hint;
    return activeName + '\n' + hint;
}
