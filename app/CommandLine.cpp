/*
 * Turns leftover arguments into file names and passes the first one to the frame pump once the
 * event loop runs.
 */
#include "CommandLine.h"

#include <QTimer>

#include "CameraControls.h"
#include "FramePump.h"
#include "LocalFileName.h"
#include "Main.h"

namespace vistrel {

QStringList CommandLinePictures(int argc, const char* const* argv) {
    QStringList pictures;
    for (int i = 1; i < argc; ++i) pictures << DecodeFileName(QByteArray(argv[i]));
    return pictures;
}

void OpenCommandLinePictures(TVistrel_Form& window, const QStringList& pictures) {
    if (pictures.isEmpty()) return;
    window.Camera().RestoreStoredCamera(-1, -1);
    // Bound to the window: the call is dropped if the window is gone first.
    QTimer::singleShot(0, &window, [&window, pictures] {
        window.Pump().HandleCommandLineFiles(int(pictures.size()), pictures.constFirst());
    });
}

}  // namespace vistrel
