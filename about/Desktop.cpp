#include "Desktop.h"

#include <QDesktopServices>

namespace vistrel {

namespace {

class QtDesktop final : public Desktop {
public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

Desktop* installed = nullptr;

}  // namespace

Desktop& AppDesktop() {
    static QtDesktop qtDesktop;
    return installed ? *installed : qtDesktop;
}

void SetAppDesktop(Desktop* desktop) { installed = desktop; }

}  // namespace vistrel
