#include "Artwork.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterArtworkResources()
{
    Q_INIT_RESOURCE(artwork);
}

namespace Artwork {

namespace {

const char *const kButtonFiles[ButtonCount] = {"0-refresh.png", "1-back.png", "2-explore.png",
                                               "3-filter.png"};

} // namespace

void Init()
{
    // Registering also pulls the resources out of a static library that
    // nothing else would take them from.
    static const bool registered = (RegisterArtworkResources(), true);
    Q_UNUSED(registered);
}

QString ButtonPath(Button button)
{
    return QStringLiteral(":/artwork/buttons/") + QLatin1String(kButtonFiles[button]);
}

QString DisabledButtonPath(Button button)
{
    return QStringLiteral(":/artwork/buttons-disabled/") + QLatin1String(kButtonFiles[button]);
}

QIcon ButtonIcon(Button button)
{
    Init();
    QIcon icon;
    icon.addFile(ButtonPath(button), QSize(32, 32), QIcon::Normal);
    icon.addFile(DisabledButtonPath(button), QSize(32, 32), QIcon::Disabled);
    return icon;
}

QString LogoPath()
{
    return QStringLiteral(":/artwork/logo.png");
}

QPixmap Logo()
{
    Init();
    return QPixmap(LogoPath());
}

QIcon ApplicationIcon()
{
    Init();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/artwork/icon/dirspan-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace Artwork
