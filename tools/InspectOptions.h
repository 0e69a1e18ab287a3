#pragma once
// The batch inspector's command line.

#include <QStringList>
#include <optional>
#include <string>

#include "InspectionSettings.h"

namespace vistrel::inspect {

struct InspectOptions {
    int blur = 0;
    int threshold = 0;
    InspectionSettings settings;
    QStringList inputs;          // files and folders, as given
    bool recursive = false;
    QString outputFolder;        // -o: marked pictures go there; empty: none written
    QString reportPath;          // --report: "-" for JSON on standard output; empty: none
    QString htmlPath;            // --html: the HTML report with thumbnails; empty: none
    int jobs = 1;
    bool quiet = false;
    long long maxPixels = 100'000'000;
    bool help = false;
    bool version = false;
};

// Parses the arguments (without the program name). Returns the options, or sets
// `error` to the message for a wrong argument.
std::optional<InspectOptions> ParseInspectOptions(const QStringList& arguments, std::string& error);

extern const char* const kInspectUsage;

}  // namespace vistrel::inspect
