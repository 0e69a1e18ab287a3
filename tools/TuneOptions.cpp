/*
 * Parses the tune subcommand's arguments into TuneOptions. It reuses the inspector's setting and
 * run option tables, then wraps the setters of the six options the sweep varies so that giving one
 * records it as pinned. After reading, each pinned option narrows the default tuning grid to the
 * one value given. --ok and --ng switch which list the later plain operands go to. --profile takes
 * only the kept settings from a file.
 */
#include "TuneOptions.h"

#include <QThread>
#include <algorithm>
#include <set>

#include "DetectorParameters.h"
#include "InspectionProfile.h"

namespace vistrel::inspect {

const char* const kTuneUsage =
    "Usage: vistrel-inspect tune --ok PATH... --ng PATH... [options]\n"
    "\n"
    "Finds the setting that passes every OK picture and fails every NG picture with the\n"
    "widest margin. PATH is a picture file or a folder (the pictures directly in it; with\n"
    "--recursive also those of its subfolders). The detector runs once per picture, blur\n"
    "(251, 6, 3) and threshold (2, 4, 8), measuring dark and light blemishes; from each run\n"
    "the polarity (dark, both, light), the smallest area (1 to 50 pixels) and the counting\n"
    "rule are tried: auto (clear of the noise), a minimum contrast, or a minimum depth,\n"
    "with the line placed where the OK and NG sides' margins are equal.\n"
    "\n"
    "The margin is the worst picture's, on a log scale in the rule's units: how far the\n"
    "deciding blemish of an NG picture stands above the line, and how far the strongest\n"
    "candidate of an OK picture stays below it (a picture without one is taken to have one\n"
    "just short of the detector's threshold). It is printed as a factor: x2 means no\n"
    "picture comes within a factor of 2 of changing its verdict.\n"
    "\n"
    "Options:\n"
    "  --ok PATH...        pictures of lenses that must pass\n"
    "  --ng PATH...        pictures of lenses that must fail\n"
    "  --save-profile FILE write the chosen setting, with the settings below, as a profile\n"
    "                      (for vistrel-inspect --profile and the window)\n"
    "  --profile FILE      take the zone, the centre region, the counts and largest area\n"
    "                      allowed and the picture check from a profile; tune chooses the\n"
    "                      rest\n"
    "  --zone, --centre, --max-centre, --max-outer, --max-area, --level, --max-clipped\n"
    "                      as for inspecting: kept as given\n"
    "  --blur N, --threshold T, --polarity P, --min-area N, --min-contrast N|auto,\n"
    "  --min-depth P       try only this value (a contrast or depth given is the line)\n"
    "  --recursive, -j N, --max-pixels N, --quiet (no progress)\n"
    "  -h, --help          show this text\n"
    "\n"
    "Prints the chosen setting as options, its margin and a table of the pictures under it.\n"
    "Exit status: 0 when a setting separates the pictures, 3 when none does (the pictures\n"
    "that conflict are named), 1 when a picture could not be read or the profile could\n"
    "not be written, 2 for wrong arguments.\n";

std::optional<TuneOptions> ParseTuneOptions(const QStringList& arguments, std::string& error) {
    TuneOptions o;
    InspectOptions& run = o.run;
    run.blur = kDefaultBlur;
    run.threshold = kDefaultThreshold;
    // Jobs default to Qt's ideal thread count, never below 1.
    run.jobs = std::max(1, QThread::idealThreadCount());
    // The grid starts from the defaults; pinned options replace its lists after parsing.
    o.grid = DefaultTuningGrid();

    OptionTable table;
    AddSettingOptions(table, run.blur, run.threshold, run.settings);
    // The options of what the sweep tries pin it to the value given.
    std::set<QString> pinned;
    for (const char* name : {"--blur", "--threshold", "--polarity", "--min-area", "--min-contrast", "--min-depth"}) {
        // Each of the six names must already have a setter from AddSettingOptions above.
        const OptionTable::Setter set = table.valued.at(name);
        // The wrapper calls the original setter and records the name only when the value was
        // accepted; the comma expression makes the insert yield true. Capturing pinned by
        // reference works because the table is used only inside this function.
        table.valued[name] = [set, name, &pinned](const QString& value, std::string& problem) {
            return set(value, problem) && (pinned.insert(name), true);
        };
    }
    // A --profile sets the zone, the centre fraction and the criteria from the file but restores
    // the minimum area already set, since the sweep chooses it. Counting, blur and threshold stay
    // as they were. Later options override what the profile set.
    table.valued["--profile"] = [&](const QString& v, std::string& problem) {
        InspectionProfile profile{run.settings, {run.blur, run.threshold}};
        if (const QString loadError = LoadInspectionProfile(v, profile); !loadError.isEmpty()) {
            problem = loadError.toStdString();
            return false;
        }
        const long minArea = run.settings.criteria.minArea;
        run.settings.zone = profile.inspection.zone;
        run.settings.centreFraction = profile.inspection.centreFraction;
        run.settings.criteria = profile.inspection.criteria;
        run.settings.criteria.minArea = minArea;
        return true;
    };
    // An empty value is refused; any other value is stored as the profile path.
    table.valued["--save-profile"] = [&](const QString& v, std::string&) { return !v.isEmpty() && (o.saveProfile = v, true); };
    AddRunOptions(table, run);
    // current is null until --ok or --ng appears; each flag may repeat, and each one switches
    // where the following operands go.
    QStringList* current = nullptr;
    table.flags["--ok"] = [&] { current = &o.ok; };
    table.flags["--ng"] = [&] { current = &o.ng; };
    table.operand = [&](const QString& operand, std::string& problem) {
        if (!current) {
            problem = "name the pictures after --ok or --ng: \"" + operand.toStdString() + "\"";
            return false;
        }
        *current << operand;
        return true;
    };
    if (!ReadCommandLine(arguments, table, error)) return std::nullopt;
    // Help and version return before the checks, so they work without any pictures.
    if (run.help || run.version) return o;
    if (o.ok.isEmpty() || o.ng.isEmpty()) {
        error = "give the pictures that must pass after --ok and those that must fail after --ng";
        return std::nullopt;
    }
    if (const std::string problem = CheckInspectionSettings(run.settings); !problem.empty()) {
        error = problem;
        return std::nullopt;
    }

    TuningGrid& grid = o.grid;
    // A pinned blur or threshold outside the detector's range is clamped rather than refused: a
    // value above the maximum tries the maximum.
    if (pinned.count("--blur")) grid.blurs = {std::clamp(run.blur, kMinGaussianBlurIdx, kMaxGaussianBlurIdx)};
    if (pinned.count("--threshold"))
        grid.thresholds = {std::clamp(run.threshold, kMinThresholdValue, kMaxThresholdValue)};
    if (pinned.count("--polarity")) grid.polarities = {run.settings.counting.polarity};
    if (pinned.count("--min-area")) grid.minAreas = {run.settings.criteria.minArea};
    const CountingSettings& counting = run.settings.counting;
    // Pinning both rules is refused, because each one would replace the grid's single rule list.
    if (pinned.count("--min-contrast") && pinned.count("--min-depth")) {
        error = "tune tries a minimum contrast or a minimum depth: give one of --min-contrast and --min-depth";
        return std::nullopt;
    }
    if (pinned.count("--min-contrast")) {
        // When minContrast holds no value, as with auto, the Auto rule is pinned; a number pins
        // the Contrast rule with that number as its line, and the number must be above 0.
        grid.rules = {counting.minContrast ? CountingRule::Contrast : CountingRule::Auto};
        if (counting.minContrast && *counting.minContrast <= 0) {
            error = "the contrast tune tries must be above 0";
            return std::nullopt;
        }
        // The contrast line is copied even when empty, so the Auto rule gets no fixed line.
        grid.contrastLine = counting.minContrast;
    }
    if (pinned.count("--min-depth")) {
        // A depth of zero or below is refused before the Depth rule and its line are pinned.
        if (counting.minDepthPercent <= 0) {
            error = "the depth tune tries must be above 0";
            return std::nullopt;
        }
        grid.rules = {CountingRule::Depth};
        grid.depthLine = counting.minDepthPercent;
    }
    return o;
}

}  // namespace vistrel::inspect
