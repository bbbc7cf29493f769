#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures, compiled into the program as resources under
// ":/artwork/". The functions below make sure the resources are registered;
// code that opens the resource paths itself calls Artwork::Init() first.
namespace Artwork {

// The tool bar's pictures, numbered as in its image lists: 32 x 32 pixels.
enum Button { Refresh = 0, Back = 1, Explore = 2, FileFilter = 3, ButtonCount = 4 };

// ":/artwork/buttons/0-refresh.png" and so on.
QString ButtonPath(Button button);
// The grey version for a disabled button: ":/artwork/buttons-disabled/...".
QString DisabledButtonPath(Button button);
// Both versions in one icon: QIcon::Normal and QIcon::Disabled.
QIcon ButtonIcon(Button button);

// ":/artwork/logo.png": the 258 x 50 wordmark on a transparent background.
QString LogoPath();
QPixmap Logo();

// The application icon in all its sizes (16 to 256 pixels),
// ":/artwork/icon/dirspan-SIZE.png".
QIcon ApplicationIcon();

void Init();

} // namespace Artwork
