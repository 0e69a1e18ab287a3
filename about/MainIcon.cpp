#include "MainIcon.h"

// Resources of a static library must be registered by name before first use.
static void RegisterAboutResources() { Q_INIT_RESOURCE(about); }

namespace vistrel {

QPixmap MainIconPixmap() {
    RegisterAboutResources();
    return QPixmap(QStringLiteral(":/MAINICON.png"));
}

QIcon MainIcon() { return QIcon(MainIconPixmap()); }

}  // namespace vistrel
