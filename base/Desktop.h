#pragma once
// Hands documents and web addresses to the desktop's handler. The program uses
// QDesktopServices; tests install a recorder (tests/about/RecordingDesktop.h) so that
// nothing is really opened.

#include <QString>
#include <QUrl>

#include "DocumentLauncher.h"

namespace vistrel {

class Desktop {
public:
    virtual ~Desktop() = default;
    // Asks the desktop to open `url`; true when a handler was started.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Shows the local file `path` in the desktop's viewer for its type; `failed` says
    // why it could not be shown, possibly later (see LaunchDocument). Here: through
    // OpenUrl, failing when no handler was started.
    virtual void OpenDocument(const QString& path, DocumentLaunchFailed failed);
};

// The desktop in force: QDesktopServices unless a test installed another.
Desktop& AppDesktop();
// Installs `desktop` (not owned) in the running application or, with nullptr,
// QDesktopServices again.
void SetAppDesktop(Desktop* desktop);

}  // namespace vistrel
