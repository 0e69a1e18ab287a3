#pragma once
// The batch inspector's command line.

#include <QStringList>
#include <optional>
#include <string>

#include "InspectCommandLine.h"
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
    QString database;            // --db: a SQLite file or a postgresql:// URL; empty: none
    QString station;             // --station, --operator: for the database's rows
    QString operatorName;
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

// Adds the options of the detector and of the inspection settings (--blur, --threshold,
// --zone, --centre, --min-area, --max-centre, --max-outer, --max-area, --level,
// --max-clipped, --min-contrast, --min-depth, --polarity), setting the given values.
void AddSettingOptions(OptionTable& table, int& blur, int& threshold, InspectionSettings& settings);
// Adds --jobs, --max-pixels, --recursive, --quiet, --help and --version, setting `options`.
void AddRunOptions(OptionTable& table, InspectOptions& options);

}  // namespace vistrel::inspect
