#pragma once

#include <QIcon>
#include <QPixmap>

namespace vistrel {

// The program's icon MAINICON: a 128 x 128 picture of a lens with a red mark (the
// resource about/MAINICON.png, drawn by about/icon/MakeMainIcon.cpp).
QPixmap MainIconPixmap();
// The same as an icon, for the windows of the program.
QIcon MainIcon();

}  // namespace vistrel
