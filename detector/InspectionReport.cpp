/*
 * Turns inspection settings and results into the ordered JSON report and into CSV lines.
 * SettingsJson and PictureJson build the pieces, ReportSummary counts verdicts as pictures are
 * added, and ReportDocument wraps settings, pictures and summary into one document. Every CSV cell
 * goes through CsvLine, which quotes and guards each field. The CSV noise cell uses the same
 * hundredth rounding as the JSON, so a value and its cell agree.
 */
#include "InspectionReport.h"

#include "NumberText.h"

#include <cstdio>

#include <cmath>
#include <string_view>

namespace vistrel {

namespace {

// Measured values are given to a hundredth: more digits would only be noise.
double Rounded(double value) { return std::round(value * 100.0) / 100.0; }

// A number for a CSV cell: as rounded for the JSON report, trailing zeros dropped.
std::string Number(double value) { return DecimalText(Rounded(value), 2); }

ReportJson ZoneSettingsJson(const ZoneSettings& zone) {
    switch (zone.mode) {
    case ZoneMode::Off: return {{"mode", "off"}};
    case ZoneMode::Circle:
        return {{"mode", "circle"}, {"cx", zone.centreX}, {"cy", zone.centreY}, {"radius", zone.radius}};
    case ZoneMode::Auto: return {{"mode", "auto"}, {"margin", zone.margin}};
    }
    // Reached only for a mode value outside the three named ones, which is written as a JSON null.
    return nullptr;
}

// A spreadsheet takes a cell that begins with one of these as a formula and runs it
// (=HYPERLINK(...) in a serial number, say).
bool ReadAsFormula(const std::string& text) {
    // Only the first character decides: "-5" becomes "'-5", while "5-" is left alone.
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// CSV field: quoted when it holds a separator, a quote or a line break (quotes doubled);
// text that a spreadsheet would run as a formula gets a leading apostrophe, so that the
// cell is taken as text (OWASP's advice against CSV injection).
std::string CsvField(const std::string& field) {
    // The apostrophe is added before the quoting check, so it ends up inside the quotes: =A1,B1 is
    // written as "'=A1,B1".
    const std::string text = ReadAsFormula(field) ? "'" + field : field;
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // Each quote is doubled, so say "hi" becomes "say ""hi""" once wrapped.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}


}  // namespace

// Fields are joined by commas with no trailing comma; an empty list gives just the CRLF line end.
std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += CsvField(fields[i]);
    }
    return line + "\r\n";
}

// Keys come out in this order because ReportJson keeps insertion order. Unset options are still
// written: max_area as null and min_contrast as "auto". The level window is a two-element array
// [min, max].
ReportJson SettingsJson(int gaussianBlurIdx, int thresholdValue, const InspectionSettings& settings) {
    const InspectionCriteria& c = settings.criteria;
    ReportJson json;
    json["blur"] = gaussianBlurIdx;
    json["threshold"] = thresholdValue;
    json["zone"] = ZoneSettingsJson(settings.zone);
    json["centre"] = settings.centreFraction;
    json["min_area"] = c.minArea;
    json["max_centre"] = c.maxCentre;
    json["max_outer"] = c.maxOuter;
    json["max_area"] = c.maxArea ? ReportJson(*c.maxArea) : ReportJson(nullptr);
    json["level"] = {c.levelMin, c.levelMax};
    json["max_clipped_percent"] = c.maxClippedPercent;
    const CountingSettings& counting = settings.counting;
    json["min_contrast"] = counting.minContrast ? ReportJson(*counting.minContrast) : ReportJson("auto");
    json["min_depth_percent"] = counting.minDepthPercent;
    json["polarity"] = PolarityName(counting.polarity);
    return json;
}

ReportJson PictureJson(const std::string& file, const InspectionResult& result) {
    ReportJson json;
    json["file"] = file;
    // An error entry still gets an empty reasons array, so every entry has the "reasons" key.
    if (result.verdict == Verdict::Error) {
        json["verdict"] = VerdictName(result.verdict);
        json["reasons"] = ReportJson::array();
        json["error"] = result.error;
        return json;
    }
    json["width"] = result.width;
    json["height"] = result.height;
    json["marked"] = result.marked;
    // A null zone means the whole picture was inspected.
    if (result.zone)
        json["zone"] = {{"cx", Rounded(result.zone->cx)},
                        {"cy", Rounded(result.zone->cy)},
                        {"radius", Rounded(result.zone->radius)}};
    else
        json["zone"] = nullptr;
    // Measured doubles are rounded to hundredths, for example 3.14159 to 3.14. shading_percent is
    // null when it was not measured.
    json["level"] = {{"mean", Rounded(result.level.mean)},
                     {"clipped_percent", Rounded(result.level.clippedPercent)},
                     {"shading_percent", result.level.shadingPercent ? ReportJson(Rounded(*result.level.shadingPercent))
                                                                     : ReportJson(nullptr)},
                     {"noise", Rounded(result.level.noise)}};
    ReportJson blemishes = ReportJson::array();
    for (const Blemish& b : result.blemishes) {
        // Pixel coordinates, sizes, area and contrast_max are integers and are written unchanged;
        // only the derived doubles are rounded.
        blemishes.push_back({{"x", Rounded(b.x)},
                             {"y", Rounded(b.y)},
                             {"left", b.left},
                             {"top", b.top},
                             {"width", b.width},
                             {"height", b.height},
                             {"area", b.area},
                             {"contrast_max", b.contrastMax},
                             {"contrast_mean", Rounded(b.contrastMean)},
                             {"background", Rounded(b.background)},
                             {"contrast", Rounded(b.contrast)},
                             {"depth_percent", Rounded(b.depthPercent)},
                             {"clearance", Rounded(b.clearance)},
                             {"polarity", b.light ? "light" : "dark"},
                             {"region", RegionName(b.region)},
                             {"counted", b.counted}});
    }
    json["blemishes"] = std::move(blemishes);
    json["counted"] = result.counted;
    json["verdict"] = VerdictName(result.verdict);
    json["reasons"] = result.reasons;
    // notes is always present, and it stays empty unless the auto zone found no image circle.
    ReportJson notes = ReportJson::array();
    if (result.zoneNotFound) notes.push_back("no image circle found: the whole picture was inspected");
    json["notes"] = std::move(notes);
    return json;
}

// pictures counts every call, and exactly one verdict counter goes up with it, so pictures equals
// the sum of the four.
void ReportSummary::Add(Verdict verdict) {
    ++pictures;
    switch (verdict) {
    case Verdict::Pass: ++pass; break;
    case Verdict::Fail: ++fail; break;
    case Verdict::Invalid: ++invalid; break;
    case Verdict::Error: ++error; break;
    }
}

// settings and pictures are taken by value and moved into the document, so a caller that moves its
// JSON in avoids a copy.
ReportJson ReportDocument(const std::string& version, ReportJson settings, ReportJson pictures,
                          const ReportSummary& summary, const std::vector<std::string>& inputErrors) {
    ReportJson json;
    json["format"] = kReportFormat;
    json["program"] = "vistrel-inspect";
    json["version"] = version;
    json["settings"] = std::move(settings);
    json["pictures"] = std::move(pictures);
    json["summary"] = {{"pictures", summary.pictures},
                       {"pass", summary.pass},
                       {"fail", summary.fail},
                       {"invalid", summary.invalid},
                       {"error", summary.error}};
    // When every input named pictures, the key is left out altogether rather than written as an
    // empty list.
    if (!inputErrors.empty()) json["input_errors"] = inputErrors;
    return json;
}

// The separator goes only between non-empty pieces: reasons {"dim", "clipped"} give "dim;
// clipped", and an Error with no reasons gives just its error text.
std::string JoinedReasons(const InspectionResult& result) {
    std::string joined;
    for (const std::string& reason : result.reasons) joined += (joined.empty() ? "" : "; ") + reason;
    if (result.verdict == Verdict::Error) joined += (joined.empty() ? "" : "; ") + result.error;
    return joined;
}

// The extra columns sit between reasons and noise. CsvRow inserts its extra fields at the same
// place, so both must be given in matching order.
std::string CsvHeader(const std::vector<std::string>& extraColumns) {
    std::vector<std::string> columns = {"file", "width", "height", "marked", "counted", "largest_area", "verdict",
                                        "reasons"};
    columns.insert(columns.end(), extraColumns.begin(), extraColumns.end());
    columns.push_back("noise");
    return CsvLine(columns);
}

std::string CsvRow(const std::string& file, const InspectionResult& result,
                   const std::vector<std::string>& extraFields) {
    // An Error row keeps file, verdict and reasons, with the error text in the reasons, but leaves
    // the measured cells empty.
    const bool read = result.verdict != Verdict::Error;
    std::vector<std::string> fields = {file,
                                       read ? std::to_string(result.width) : "",
                                       read ? std::to_string(result.height) : "",
                                       read ? std::to_string(result.marked) : "",
                                       read ? std::to_string(result.counted) : "",
                                       read ? std::to_string(LargestCountedArea(result)) : "",
                                       VerdictName(result.verdict),
                                       JoinedReasons(result)};
    fields.insert(fields.end(), extraFields.begin(), extraFields.end());
    // Rounded to a hundredth with trailing zeros dropped: 1.499 gives "1.5" and 2.0 gives "2".
    fields.push_back(read ? Number(result.level.noise) : "");
    return CsvLine(fields);
}

}  // namespace vistrel
