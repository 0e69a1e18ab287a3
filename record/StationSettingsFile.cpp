#include "StationSettingsFile.h"

#include <QDir>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>

#include "CountingKeys.h"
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
    ReadNumber(file, kInspection, "ZoneCentreX", i.zone.centreX);
    ReadNumber(file, kInspection, "ZoneCentreY", i.zone.centreY);
    ReadNumber(file, kInspection, "ZoneRadius", i.zone.radius);
    ReadNumber(file, kInspection, "ZoneMargin", i.zone.margin);
    ReadNumber(file, kInspection, "CentreFraction", i.centreFraction);
    ReadNumber(file, kInspection, "MinArea", i.criteria.minArea);
    ReadNumber(file, kInspection, "MaxCentre", i.criteria.maxCentre);
    ReadNumber(file, kInspection, "MaxOuter", i.criteria.maxOuter);
    long maxArea = 0;
    ReadNumber(file, kInspection, "MaxArea", maxArea);
    if (maxArea > 0) i.criteria.maxArea = maxArea;
    ReadNumber(file, kInspection, "LevelMin", i.criteria.levelMin);
    ReadNumber(file, kInspection, "LevelMax", i.criteria.levelMax);
    ReadNumber(file, kInspection, "MaxClipped", i.criteria.maxClippedPercent);
    if (const std::optional<std::string> text = file.ReadString(kInspection, "MinContrast"))
        if (const std::optional<std::optional<double>> contrast = ParseMinContrast(*text))
            i.counting.minContrast = *contrast;
    double minDepth = i.counting.minDepthPercent;
    ReadNumber(file, kInspection, "MinDepth", minDepth);
    if (minDepth >= 0) i.counting.minDepthPercent = minDepth;
    if (const std::optional<std::string> text = file.ReadString(kInspection, "Polarity"))
        if (const std::optional<Polarity> polarity = ParsePolarity(*text)) i.counting.polarity = *polarity;
    // Values that cannot be used together (edited by hand) give the defaults.
    if (*CheckInspectionSettings(i) != '\0') i = InspectionSettings{};

    RecordSettings& r = s.records;
    r.folder = ReadText(file, kRecords, "Folder", r.folder);
    r.station = ReadText(file, kRecords, "Station", r.station);
    r.operatorName = ReadText(file, kRecords, "Operator", r.operatorName);
    int saveEveryFailure = 0;
    ReadNumber(file, kRecords, "SaveEveryFailure", saveEveryFailure);
    r.saveEveryFailure = saveEveryFailure == 1;
    r.lastSerial = ReadText(file, kRecords, "LastSerial", r.lastSerial);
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
    document.SetValue(kInspection, "MinContrast", MinContrastText(i.counting.minContrast));
    document.SetValue(kInspection, "MinDepth", Number(i.counting.minDepthPercent));
    document.SetValue(kInspection, "Polarity", PolarityName(i.counting.polarity));
    const RecordSettings& r = s.records;
    document.SetValue(kRecords, "Folder", OneLine(r.folder));
    document.SetValue(kRecords, "Station", OneLine(r.station));
    document.SetValue(kRecords, "Operator", OneLine(r.operatorName));
    document.SetValue(kRecords, "SaveEveryFailure", r.saveEveryFailure ? "1" : "0");
    document.SetValue(kRecords, "LastSerial", OneLine(r.lastSerial));
}

}  // namespace vistrel
