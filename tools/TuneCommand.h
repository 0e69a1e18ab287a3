#pragma once
// `vistrel-inspect tune`: the sweep over golden samples (Tuning.h) run over picture files,
// its choice printed as options with its margin and a table of the pictures, and saved as
// a profile where asked.

#include <QStringList>

namespace vistrel::inspect {

// Runs the command on the arguments after "tune"; returns the exit status.
int RunTune(const QStringList& arguments);

}  // namespace vistrel::inspect
