// The app's logo: a rounded tile in the brand colour holding a white till. The bundled
// "assets/logo.png" is built into the frame; where it is missing the same design is drawn.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace varnel {

// The logo at `size` logical pixels.
QPixmap logoPixmap(int size, qreal devicePixelRatio);
// The logo drawn: a rounded tile in the brand colour holding a white till.
QPixmap drawLogo(int size, qreal devicePixelRatio);
// The window icon: the logo at every size a platform asks for (16 to 256 pixels).
QIcon appIcon();

}  // namespace varnel
