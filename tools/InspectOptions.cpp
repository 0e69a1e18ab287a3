/*
 * Turns the inspector's command line into an InspectOptions. It fills an OptionTable with setters
 * that write straight into one InspectOptions value: the detector and verdict settings come from
 * AddSettingOptions, the run options from AddRunOptions, and the profile, output and database
 * options are added in ParseInspectOptions itself. ReadCommandLine then applies the options in the
 * order they were typed. Only after that are the inputs and the settings checked and blur and
 * threshold clamped. A profile is applied the moment it is read, so what it holds can be
 * overridden only by options that come after it.
 */
#include "InspectOptions.h"

#include <QThread>
#include <algorithm>
#include <functional>
#include <map>

#include "DetectorParameters.h"
#include "InspectionProfile.h"
#include "NumberText.h"

namespace vistrel::inspect {

// The help text. It describes the options, the zone syntax that ParseZone accepts and the exit
// statuses.
const char* const kInspectUsage =
    "Usage: vistrel-inspect [options] INPUT...\n"
    "       vistrel-inspect tune --ok PATH... --ng PATH... [options]  (see tune --help)\n"
    "\n"
    "Inspects lens pictures for blemishes: spots darker than a blurred copy of their\n"
    "surroundings. Each INPUT is a picture file or a folder (the pictures directly in it,\n"
    "by name; with --recursive also those of its subfolders). Prints one line a picture\n"
    "and a summary; writes files only where -o and --report say.\n"
    "\n"
    "Detector:\n"
    "  --blur N            degree of blur, 0..300 (default 251); values beyond are limited\n"
    "  --threshold T       how much darker than the blurred picture a pixel must be to\n"
    "                      count, -10..10 (default 2); values beyond are limited\n"
    "Zone:\n"
    "  --zone off          the whole picture (default)\n"
    "  --zone auto[:M]     the lens's image circle found in the picture, less a margin M\n"
    "                      of its radius (default 0.05); no circle found: whole picture\n"
    "  --zone circle:CX,CY,R  centre as fractions of width and height, radius as a\n"
    "                      fraction of half the shorter side (1 is the inscribed circle)\n"
    "  --centre F          centre region: within F of the zone's radius (default 0.5)\n"
    "Verdict:\n"
    "  --min-area N        smallest blemish that counts, in pixels (default 1)\n"
    "  --min-contrast N|auto  how far below its own surroundings (the median of a ring\n"
    "                      around it) a blemish's darkest pixel must lie to count, in gray\n"
    "                      levels; auto (default): clear of the picture's noise, measured\n"
    "                      on the picture (7 noise deviations for its darkest pixel, or\n"
    "                      its darkest 3x3 or 5x5 mean); 0 counts every region of marks\n"
    "  --min-depth P       that contrast in percent of the surroundings, at least (default 0)\n"
    "  --polarity dark|light|both  blemishes darker than their surroundings (default),\n"
    "                      lighter (marked cyan), or both\n"
    "  --max-centre N      counted blemishes allowed in the centre (default 0)\n"
    "  --max-outer N       counted blemishes allowed in the outer region (default 0);\n"
    "                      without a zone the smaller of the two limits holds\n"
    "  --max-area N        largest blemish allowed, in pixels (default: no limit)\n"
    "  --level MIN,MAX     mean gray level the picture must have (default 30,235)\n"
    "  --max-clipped P     percent of pixels at gray 0 or 255 allowed (default 1)\n"
    "Profile:\n"
    "  --profile FILE      the settings an inspection profile holds (the keys of the\n"
    "                      window's [Inspection] section, with Blur and Threshold), as\n"
    "                      made by tune --save-profile or the window; options given after\n"
    "                      it win over it\n"
    "Output:\n"
    "  -o, --output DIR    write each marked picture as DIR/<name>.marked.png (with\n"
    "                      the subfolder it was found in below a given folder); DIR\n"
    "                      inside a given folder is not read\n"
    "  --report FILE       write the report: JSON, or CSV when FILE ends in .csv;\n"
    "                      \"-\" for JSON on standard output\n"
    "  --html FILE         write one self-contained HTML report: summary, yield chart,\n"
    "                      blemish map and a thumbnail with rings a picture\n"
    "  --recursive         include the pictures of subfolders\n"
    "  -j, --jobs N        pictures inspected at once (default: the number of cores)\n"
    "  --max-pixels N      refuse pictures of more pixels (default 100000000)\n"
    "  --quiet             no line a picture, no progress, no summary\n"
    "  --version           show the version\n"
    "  -h, --help          show this text\n"
    "\n"
    "Exit status: 0 when every picture passes, 3 when any fails or is invalid, 1 when any\n"
    "picture could not be read or an output could not be written (results left waiting\n"
    "for the database included; 1 wins over 3), 2 for\n"
    "wrong arguments and for an output that would replace an input (refused before any\n"
    "work).\n";

namespace {

// On failure `value` is left as it was, so a rejected option does not change the earlier setting;
// the text is trimmed first, so " 4 " reads as 4.
template <typename Number>
bool ParseNumber(const QString& text, Number& value) {
    const std::optional<Number> number = ParseNumberText<Number>(text.trimmed().toStdString());
    if (number) value = *number;
    return number.has_value();
}

// Exactly `count` comma-separated numbers are needed: "30,235" gives {30, 235}, while "30,235,"
// has three parts and is refused. On failure `values` may be partly filled, so callers assign from
// it only on success.
bool ParseList(const QString& text, int count, std::vector<double>& values) {
    const QStringList parts = text.split(',');
    if (parts.size() != count) return false;
    values.assign(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        if (!ParseNumber(parts[i], values[std::size_t(i)])) return false;
    return true;
}

// "circle:0.5,0.5,1" gives the circle inscribed at the picture's centre. A circle with the wrong
// number of values falls through to false without touching `zone`, but "auto:" changes the mode
// before its margin is read.
bool ParseZone(const QString& text, ZoneSettings& zone) {
    std::vector<double> values;
    if (text == "off") {
        zone.mode = ZoneMode::Off;
    } else if (text == "auto") {
        zone.mode = ZoneMode::Auto;
    } else if (text.startsWith("auto:")) {
        zone.mode = ZoneMode::Auto;
        return ParseNumber(text.mid(5), zone.margin);
    } else if (text.startsWith("circle:") && ParseList(text.mid(7), 3, values)) {
        zone.mode = ZoneMode::Circle;
        zone.centreX = values[0], zone.centreY = values[1], zone.radius = values[2];
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Each setter writes through a reference into `blur`, `threshold` and `settings`, so those
// variables must outlive every use of `table`. Wrapped by `plain`, a setter never fills `problem`,
// so a refused value always gives the generic message that names the option and the value.
void AddSettingOptions(OptionTable& table, int& blur, int& threshold, InspectionSettings& settings) {
    InspectionCriteria& c = settings.criteria;
    CountingSettings& counting = settings.counting;
    const auto plain = [](std::function<bool(const QString&)> set) -> OptionTable::Setter {
        return [set](const QString& value, std::string&) { return set(value); };
    };
    const std::map<QString, std::function<bool(const QString&)>> setters = {
        {"--blur", [&](const QString& v) { return ParseNumber(v, blur); }},
        {"--threshold", [&](const QString& v) { return ParseNumber(v, threshold); }},
        {"--zone", [&](const QString& v) { return ParseZone(v, settings.zone); }},
        {"--centre", [&](const QString& v) { return ParseNumber(v, settings.centreFraction); }},
        {"--min-area", [&](const QString& v) { return ParseNumber(v, c.minArea); }},
        {"--max-centre", [&](const QString& v) { return ParseNumber(v, c.maxCentre); }},
        {"--max-outer", [&](const QString& v) { return ParseNumber(v, c.maxOuter); }},
        {"--max-area", [&](const QString& v) { long a = 0; return ParseNumber(v, a) && (c.maxArea = a, true); }},
        {"--level", [&](const QString& v) {
             std::vector<double> w;
             return ParseList(v, 2, w) && (c.levelMin = w[0], c.levelMax = w[1], true);
         }},
        {"--max-clipped", [&](const QString& v) { return ParseNumber(v, c.maxClippedPercent); }},
        {"--min-contrast", [&](const QString& v) {
             // "auto" clears the contrast, which per the help text means it is measured on each
             // picture; a negative contrast such as "-1" is refused.
             if (v == "auto") return counting.minContrast.reset(), true;
             double contrast = 0;
             return ParseNumber(v, contrast) && contrast >= 0 && (counting.minContrast = contrast, true);
         }},
        {"--min-depth", [&](const QString& v) {
             return ParseNumber(v, counting.minDepthPercent) && counting.minDepthPercent >= 0;
         }},
        {"--polarity", [&](const QString& v) {
             if (v == "dark") counting.polarity = Polarity::Dark;
             else if (v == "light") counting.polarity = Polarity::Light;
             else if (v == "both") counting.polarity = Polarity::Both;
             else return false;
             return true;
         }},
    };
    // Every setting option takes a value; none is a flag.
    for (const auto& [name, set] : setters) table.valued[name] = plain(set);
}

// Defaults go in first, so options and profiles later on the line overwrite them in the order they
// appear.
std::optional<InspectOptions> ParseInspectOptions(const QStringList& arguments, std::string& error) {
    InspectOptions o;
    o.blur = kDefaultBlur;
    o.threshold = kDefaultThreshold;
    // idealThreadCount is held to at least 1, so the default job count is never zero or negative.
    o.jobs = std::max(1, QThread::idealThreadCount());

    OptionTable table;
    AddSettingOptions(table, o.blur, o.threshold, o.settings);
    // A profile sets what it holds, there and then: options after it win over it.
    table.valued["--profile"] = [&](const QString& v, std::string& problem) {
        // The profile starts from the current values, so whatever the file does not hold keeps
        // what defaults or earlier options set. For example, "--threshold 5 --profile p" keeps 5
        // only if p holds no threshold.
        InspectionProfile profile{o.settings, {o.blur, o.threshold}};
        if (const QString loadError = LoadInspectionProfile(v, profile); !loadError.isEmpty()) {
            problem = loadError.toStdString();
            return false;
        }
        o.settings = profile.inspection;
        o.blur = profile.detector.GaussianBlurIdx;
        o.threshold = profile.detector.ThresholdValue;
        return true;
    };
    // Empty paths are refused, and "-" is refused only for --html, since --report uses "-" for
    // standard output.
    table.valued["--output"] = [&](const QString& v, std::string&) { return !v.isEmpty() && (o.outputFolder = v, true); };
    table.valued["--report"] = [&](const QString& v, std::string&) { return !v.isEmpty() && (o.reportPath = v, true); };
    table.valued["--html"] = [&](const QString& v, std::string&) {
        return !v.isEmpty() && v != "-" && (o.htmlPath = v, true);
    };
    // A --db made only of spaces is refused, while a value that is kept stays untrimmed.
    table.valued["--db"] = [&](const QString& v, std::string&) { return !v.trimmed().isEmpty() && (o.database = v, true); };
    // Station and operator accept any text, even an empty one.
    table.valued["--station"] = [&](const QString& v, std::string&) { return o.station = v, true; };
    table.valued["--operator"] = [&](const QString& v, std::string&) { return o.operatorName = v, true; };
    AddRunOptions(table, o);
    table.shortNames["-o"] = "--output";
    // An operand is never refused: each one is added to the inputs in the order given.
    table.operand = [&](const QString& operand, std::string&) { return o.inputs << operand, true; };
    if (!ReadCommandLine(arguments, table, error)) return std::nullopt;

    // Help and version return before the inputs and settings are checked, so "--help" alone
    // succeeds.
    if (o.help || o.version) return o;
    if (o.inputs.isEmpty()) {
        error = "give at least one picture or folder";
        return std::nullopt;
    }
    if (const std::string problem = CheckInspectionSettings(o.settings); !problem.empty()) {
        error = problem;
        return std::nullopt;
    }
    // Blur and threshold are limited here rather than refused, after every profile has been
    // applied, so out-of-range values from a profile are limited too.
    o.blur = std::clamp(o.blur, kMinGaussianBlurIdx, kMaxGaussianBlurIdx);
    o.threshold = std::clamp(o.threshold, kMinThresholdValue, kMaxThresholdValue);
    return o;
}

// The jobs count must lie within 1..256, so "-j0" and "-j 300" fail. The flags only set their
// field, and ParseInspectOptions acts on help and version after the reading is done.
void AddRunOptions(OptionTable& table, InspectOptions& o) {
    table.valued["--jobs"] = [&](const QString& v, std::string&) {
        return ParseNumber(v, o.jobs) && o.jobs >= 1 && o.jobs <= 256;
    };
    table.valued["--max-pixels"] = [&](const QString& v, std::string&) {
        return ParseNumber(v, o.maxPixels) && o.maxPixels >= 1;
    };
    table.flags["--help"] = [&] { o.help = true; };
    table.flags["--version"] = [&] { o.version = true; };
    table.flags["--recursive"] = [&] { o.recursive = true; };
    table.flags["--quiet"] = [&] { o.quiet = true; };
    table.shortNames["-j"] = "--jobs";
    table.shortNames["-h"] = "--help";
}

}  // namespace vistrel::inspect
