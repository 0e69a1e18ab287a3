#include "StationSettingsFile.h"

#include <QDir>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>

#include "InspectionProfile.h"
#include "NumberText.h"
#include "ProfileFile.h"

namespace vistrel {

namespace {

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
    // The keys an inspection profile has (InspectionProfile.h), each taken only as the
    // settings dialog shows it; a value that cannot be read keeps its default, alone.
    ReadInspectionKeys(file.Snapshot(), i);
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
    WriteInspectionKeys(document, s.inspection);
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
