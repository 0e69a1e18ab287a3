#pragma once
// The command line of `vistrel-inspect tune`.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "InspectOptions.h"
#include "Tuning.h"

namespace vistrel::inspect {

struct TuneOptions {
    InspectOptions run;        // the settings kept as they are, and how to run
    QStringList ok, ng;        // pictures and folders, as given
    QString saveProfile;       // where the chosen setting goes; empty: nowhere
    TuningGrid grid;           // what is tried
};

// Parses the arguments after "tune". Returns the options, or sets `error`.
std::optional<TuneOptions> ParseTuneOptions(const QStringList& arguments, std::string& error);

extern const char* const kTuneUsage;

}  // namespace vistrel::inspect
