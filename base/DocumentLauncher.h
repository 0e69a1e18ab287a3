#pragma once
// Shows a local document in the desktop's viewer for its type through the freedesktop
// document launcher (xdg-open), and tells why when that fails: no launcher installed,
// no viewer for the type, or a viewer that could not show the file.

#include <QString>

#include <functional>

namespace vistrel {

enum class DocumentFailure {
    NoLauncher,      // xdg-open is not installed
    LauncherFailed,  // xdg-open could not be started, or ended for another reason
    NoViewer,        // no program for the file's type is installed
    ViewerFailed,    // the viewer could not show the file
    FileMissing,     // the file went away before the viewer opened it
};

// What went wrong, in words, with `detail` from the launcher (its exit status or error).
struct DocumentLaunchError {
    DocumentFailure failure;
    QString detail;
};

using DocumentLaunchFailed = std::function<void(const DocumentLaunchError&)>;

// Starts `launcher` (a program name looked up on PATH, or a path) with `path`. Returns at
// once. `failed` is called when the launcher is missing or cannot start (before this
// returns), or when it ends unsuccessfully (later, from the event loop). In the generic
// desktop the launcher runs the viewer and waits for it; the launcher's process is left
// running when the program ends, so the viewer stays open.
void LaunchDocument(const QString& path, DocumentLaunchFailed failed,
                    const QString& launcher = QStringLiteral("xdg-open"));

}  // namespace vistrel
