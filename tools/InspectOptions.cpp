#include "InspectOptions.h"

#include <QThread>
#include <algorithm>
#include <functional>
#include <map>

#include "DetectorParameters.h"
#include "NumberText.h"

namespace vistrel::inspect {

const char* const kInspectUsage =
    "Usage: vistrel-inspect [options] INPUT...\n"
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
    "picture could not be read or an output could not be written (1 wins over 3), 2 for\n"
    "wrong arguments and for an output that would replace an input (refused before any\n"
    "work).\n";

namespace {

template <typename Number>
bool ParseNumber(const QString& text, Number& value) {
    const std::optional<Number> number = ParseNumberText<Number>(text.trimmed().toStdString());
    if (number) value = *number;
    return number.has_value();
}

bool ParseList(const QString& text, int count, std::vector<double>& values) {
    const QStringList parts = text.split(',');
    if (parts.size() != count) return false;
    values.assign(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        if (!ParseNumber(parts[i], values[std::size_t(i)])) return false;
    return true;
}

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

std::optional<InspectOptions> ParseInspectOptions(const QStringList& arguments, std::string& error) {
    InspectOptions o;
    o.blur = kDefaultBlur;
    o.threshold = kDefaultThreshold;
    o.jobs = std::max(1, QThread::idealThreadCount());
    InspectionCriteria& c = o.settings.criteria;

    // Options with a value: what to do with it; false when the value is wrong.
    using Setter = std::function<bool(const QString&)>;
    const std::map<QString, Setter> valued = {
        {"--blur", [&](const QString& v) { return ParseNumber(v, o.blur); }},
        {"--threshold", [&](const QString& v) { return ParseNumber(v, o.threshold); }},
        {"--zone", [&](const QString& v) { return ParseZone(v, o.settings.zone); }},
        {"--centre", [&](const QString& v) { return ParseNumber(v, o.settings.centreFraction); }},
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
             if (v == "auto") return o.settings.counting.minContrast.reset(), true;
             double contrast = 0;
             return ParseNumber(v, contrast) && contrast >= 0 && (o.settings.counting.minContrast = contrast, true);
         }},
        {"--min-depth", [&](const QString& v) {
             return ParseNumber(v, o.settings.counting.minDepthPercent) && o.settings.counting.minDepthPercent >= 0;
         }},
        {"--polarity", [&](const QString& v) {
             if (v == "dark") o.settings.counting.polarity = Polarity::Dark;
             else if (v == "light") o.settings.counting.polarity = Polarity::Light;
             else if (v == "both") o.settings.counting.polarity = Polarity::Both;
             else return false;
             return true;
         }},
        {"--output", [&](const QString& v) { return !v.isEmpty() && (o.outputFolder = v, true); }},
        {"--report", [&](const QString& v) { return !v.isEmpty() && (o.reportPath = v, true); }},
        {"--html", [&](const QString& v) { return !v.isEmpty() && v != "-" && (o.htmlPath = v, true); }},
        {"--jobs", [&](const QString& v) { return ParseNumber(v, o.jobs) && o.jobs >= 1 && o.jobs <= 256; }},
        {"--max-pixels", [&](const QString& v) { return ParseNumber(v, o.maxPixels) && o.maxPixels >= 1; }},
    };
    const std::map<QString, QString> shortNames = {{"-o", "--output"}, {"-j", "--jobs"}, {"-h", "--help"}};

    bool optionsEnd = false;
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        if (optionsEnd || arg == "-" || !arg.startsWith('-')) {
            o.inputs << arg;
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        QString value;
        bool hasValue = false;
        if (arg.startsWith("--") && arg.contains('=')) {
            value = arg.mid(arg.indexOf('=') + 1);
            arg = arg.left(arg.indexOf('='));
            hasValue = true;
        } else if (!arg.startsWith("--") && arg.size() > 2 && shortNames.count(arg.left(2)) &&
                   valued.count(shortNames.at(arg.left(2)))) {
            value = arg.mid(2);  // -j4, -oout
            arg = arg.left(2);
            hasValue = true;
        }
        if (auto s = shortNames.find(arg); s != shortNames.end()) arg = s->second;
        if (arg == "--help") o.help = true;
        else if (arg == "--version") o.version = true;
        else if (arg == "--recursive") o.recursive = true;
        else if (arg == "--quiet") o.quiet = true;
        else if (auto v = valued.find(arg); v != valued.end()) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    error = arg.toStdString() + " needs a value";
                    return std::nullopt;
                }
                value = arguments[++i];
            }
            if (!v->second(value)) {
                error = "wrong value for " + arg.toStdString() + ": \"" + value.toStdString() + "\"";
                return std::nullopt;
            }
            continue;
        } else {
            error = "unknown option " + arg.toStdString();
            return std::nullopt;
        }
        if (hasValue) {
            error = arg.toStdString() + " takes no value";
            return std::nullopt;
        }
    }
    if (o.help || o.version) return o;
    if (o.inputs.isEmpty()) {
        error = "give at least one picture or folder";
        return std::nullopt;
    }
    if (const std::string problem = CheckInspectionSettings(o.settings); !problem.empty()) {
        error = problem;
        return std::nullopt;
    }
    o.blur = std::clamp(o.blur, kMinGaussianBlurIdx, kMaxGaussianBlurIdx);
    o.threshold = std::clamp(o.threshold, kMinThresholdValue, kMaxThresholdValue);
    return o;
}

}  // namespace vistrel::inspect
