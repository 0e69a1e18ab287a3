#include "StationSettingsFile.h"

#include <QDir>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>

#include "InspectionFieldRanges.h"
#include "NumberText.h"
#include "ProfileFile.h"

namespace vistrel {

namespace {

constexpr const char* kInspection = "Inspection";
constexpr const char* kRecords = "Records";

template <typename Number>
void ReadNumber(const ProfileFile& file, const char* section, const char* key, Number& value) {
    const std::optional<std::string> text = file.ReadString(section, key);
    if (!text) return;
    if (const std::optional<Number> number = ParseNumberText<Number>(*text)) value = *number;
}

// An inspection value, taken only as the settings dialog can show it; a value that is
// missing, no number or outside the dialog's range keeps its default, alone.
void ReadInspection(const ProfileFile& file, const char* key, const DecimalRange& range, double& value) {
    const std::optional<std::string> text = file.ReadString(kInspection, key);
    if (!text) return;
    if (const std::optional<double> number = ParseNumberText<double>(*text))
        if (const std::optional<double> shown = AsShown(*number, range)) value = *shown;
}

template <typename Count>
void ReadInspection(const ProfileFile& file, const char* key, const CountRange& range, Count& value) {
    const std::optional<std::string> text = file.ReadString(kInspection, key);
    if (!text) return;
    if (const std::optional<long long> number = ParseNumberText<long long>(*text))
        if (const std::optional<long> shown = AsShown(*number, range)) value = Count(*shown);
}

QString ReadText(const ProfileFile& file, const char* section, const char* key, const QString& fallback) {
    const std::optional<std::string> text = file.ReadString(section, key);
    return text ? QString::fromStdString(*text) : fallback;
}

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A text the file can hold on one line.
std::string OneLine(const QString& text) {
    QString line = text;
    line.replace('\r', ' ').replace('\n', ' ');
    return line.trimmed().toStdString();
}

}  // namespace

QString DefaultResultsFolder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) pictures = QDir::homePath();
    return QDir(pictures).filePath("Vistrel");
}

QString ResultsFolder(const RecordSettings& records) {
    return records.folder.trimmed().isEmpty() ? DefaultResultsFolder() : records.folder.trimmed();
}

StationSettings ReadStationSettings(const QString& settingsPath) {
    const ProfileFile file(settingsPath);
    StationSettings s;
    InspectionSettings& i = s.inspection;
    const std::optional<std::string> zone = file.ReadString(kInspection, "Zone");
    if (zone == "auto") i.zone.mode = ZoneMode::Auto;
    if (zone == "circle") i.zone.mode = ZoneMode::Circle;
    ReadInspection(file, "ZoneCentreX", field_range::kZoneCentre, i.zone.centreX);
    ReadInspection(file, "ZoneCentreY", field_range::kZoneCentre, i.zone.centreY);
    ReadInspection(file, "ZoneRadius", field_range::kZoneRadius, i.zone.radius);
    ReadInspection(file, "ZoneMargin", field_range::kZoneMargin, i.zone.margin);
    ReadInspection(file, "CentreFraction", field_range::kCentreFraction, i.centreFraction);
    ReadInspection(file, "MinArea", field_range::kMinArea, i.criteria.minArea);
    ReadInspection(file, "MaxCentre", field_range::kMostBlemishes, i.criteria.maxCentre);
    ReadInspection(file, "MaxOuter", field_range::kMostBlemishes, i.criteria.maxOuter);
    long maxArea = 0;
    ReadInspection(file, "MaxArea", field_range::kMaxArea, maxArea);
    if (maxArea > 0) i.criteria.maxArea = maxArea;
    ReadInspection(file, "LevelMin", field_range::kLevel, i.criteria.levelMin);
    ReadInspection(file, "LevelMax", field_range::kLevel, i.criteria.levelMax);
    ReadInspection(file, "MaxClipped", field_range::kClippedPercent, i.criteria.maxClippedPercent);
    // A gray level window upside down (edited by hand): its two ends take their defaults.
    const InspectionCriteria defaults;
    if (i.criteria.levelMin > i.criteria.levelMax) {
        i.criteria.levelMin = defaults.levelMin;
        i.criteria.levelMax = defaults.levelMax;
    }
    // Any other rule that the values break together: the section's defaults.
    if (*CheckInspectionSettings(i) != '\0') i = InspectionSettings{};

    RecordSettings& r = s.records;
    r.folder = ReadText(file, kRecords, "Folder", r.folder);
    r.station = ReadText(file, kRecords, "Station", r.station);
    r.operatorName = ReadText(file, kRecords, "Operator", r.operatorName);
    int saveEveryFailure = 0;
    ReadNumber(file, kRecords, "SaveEveryFailure", saveEveryFailure);
    r.saveEveryFailure = saveEveryFailure == 1;
    r.lastSerial = ReadText(file, kRecords, "LastSerial", r.lastSerial);
    r.database = ReadText(file, kRecords, "Database", r.database);
    return s;
}

void WriteStationSettings(ProfileDocument& document, const StationSettings& s) {
    const InspectionSettings& i = s.inspection;
    const char* zone = i.zone.mode == ZoneMode::Auto ? "auto" : i.zone.mode == ZoneMode::Circle ? "circle" : "off";
    document.SetValue(kInspection, "Zone", zone);
    document.SetValue(kInspection, "ZoneCentreX", Number(i.zone.centreX));
    document.SetValue(kInspection, "ZoneCentreY", Number(i.zone.centreY));
    document.SetValue(kInspection, "ZoneRadius", Number(i.zone.radius));
    document.SetValue(kInspection, "ZoneMargin", Number(i.zone.margin));
    document.SetValue(kInspection, "CentreFraction", Number(i.centreFraction));
    document.SetValue(kInspection, "MinArea", std::to_string(i.criteria.minArea));
    document.SetValue(kInspection, "MaxCentre", std::to_string(i.criteria.maxCentre));
    document.SetValue(kInspection, "MaxOuter", std::to_string(i.criteria.maxOuter));
    document.SetValue(kInspection, "MaxArea", std::to_string(i.criteria.maxArea.value_or(0)));
    document.SetValue(kInspection, "LevelMin", Number(i.criteria.levelMin));
    document.SetValue(kInspection, "LevelMax", Number(i.criteria.levelMax));
    document.SetValue(kInspection, "MaxClipped", Number(i.criteria.maxClippedPercent));
    const RecordSettings& r = s.records;
    document.SetValue(kRecords, "Folder", OneLine(r.folder));
    document.SetValue(kRecords, "Station", OneLine(r.station));
    document.SetValue(kRecords, "Operator", OneLine(r.operatorName));
    document.SetValue(kRecords, "SaveEveryFailure", r.saveEveryFailure ? "1" : "0");
    document.SetValue(kRecords, "LastSerial", OneLine(r.lastSerial));
    // Written once set, so that a file of default settings stays as it was.
    if (!r.database.trimmed().isEmpty() || document.Value(kRecords, "Database"))
        document.SetValue(kRecords, "Database", OneLine(r.database));
}

}  // namespace vistrel
