#pragma once
// Whether a running process was started to show a given file: the file is one of its
// command-line arguments (as a path or a file: URL). This is how the viewer that a
// launcher started for a document is recognised, whatever its window is titled.

#include <QString>

namespace vistrel {

// True when process `pid` (on this machine) has `file` among its arguments after the
// program name. The program's own process never counts.
bool ProcessShowsFile(qint64 pid, const QString& file);

}  // namespace vistrel
