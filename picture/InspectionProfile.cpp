#include "InspectionProfile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>

#include "NumberText.h"
#include "ProfileFile.h"

namespace vistrel {

namespace {

// One key: how its text becomes the setting (false: not a value it takes) and the text
// the setting is written as.
struct Key {
    const char* name;
    std::function<bool(const std::string&)> read;
    std::function<std::string()> write;
    const char* expected;  // what the value must be, for the message
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

template <typename Value>
Key NumberKey(const char* name, Value& value, const char* expected = "a number") {
    return {name,
            [&value](const std::string& text) {
                const std::optional<Value> number = ParseNumberText<Value>(text);
                if (number) value = *number;
                return number.has_value();
            },
            [&value] {
                if constexpr (std::is_floating_point_v<Value>) return Number(value);
                else return std::to_string(value);
            },
            expected};
}

// The keys of `settings` (and of `detector`, when given), in the order they are written.
std::vector<Key> KeysOf(InspectionSettings& settings, DetectorParameters* detector) {
    ZoneSettings& zone = settings.zone;
    InspectionCriteria& criteria = settings.criteria;
    CountingSettings& counting = settings.counting;
    std::vector<Key> keys = {
        {"Zone",
         [&zone](const std::string& text) {
             const std::string word = Lower(text);
             if (word == "off") zone.mode = ZoneMode::Off;
             else if (word == "auto") zone.mode = ZoneMode::Auto;
             else if (word == "circle") zone.mode = ZoneMode::Circle;
             else return false;
             return true;
         },
         [&zone] { return std::string(zone.mode == ZoneMode::Auto ? "auto" : zone.mode == ZoneMode::Circle ? "circle" : "off"); },
         "off, auto or circle"},
        NumberKey("ZoneCentreX", zone.centreX),
        NumberKey("ZoneCentreY", zone.centreY),
        NumberKey("ZoneRadius", zone.radius),
        NumberKey("ZoneMargin", zone.margin),
        NumberKey("CentreFraction", settings.centreFraction),
        NumberKey("MinArea", criteria.minArea, "a whole number"),
        NumberKey("MaxCentre", criteria.maxCentre, "a whole number"),
        NumberKey("MaxOuter", criteria.maxOuter, "a whole number"),
        {"MaxArea",
         [&criteria](const std::string& text) {
             const std::optional<long> area = ParseNumberText<long>(text);
             if (!area) return false;
             criteria.maxArea = *area > 0 ? std::optional<long>(*area) : std::nullopt;
             return true;
         },
         [&criteria] { return std::to_string(criteria.maxArea.value_or(0)); }, "a whole number (0: no limit)"},
        NumberKey("LevelMin", criteria.levelMin),
        NumberKey("LevelMax", criteria.levelMax),
        NumberKey("MaxClipped", criteria.maxClippedPercent),
        {"MinContrast",
         [&counting](const std::string& text) {
             if (Lower(text) == "auto") return counting.minContrast.reset(), true;
             const std::optional<double> contrast = ParseNumberText<double>(text);
             if (!contrast || *contrast < 0) return false;
             counting.minContrast = *contrast;
             return true;
         },
         [&counting] { return counting.minContrast ? Number(*counting.minContrast) : std::string("auto"); },
         "auto or a number of at least 0"},
        {"MinDepth",
         [&counting](const std::string& text) {
             const std::optional<double> depth = ParseNumberText<double>(text);
             if (!depth || *depth < 0) return false;
             counting.minDepthPercent = *depth;
             return true;
         },
         [&counting] { return Number(counting.minDepthPercent); }, "a number of at least 0"},
        {"Polarity",
         [&counting](const std::string& text) {
             const std::string word = Lower(text);
             if (word == "dark") counting.polarity = Polarity::Dark;
             else if (word == "light") counting.polarity = Polarity::Light;
             else if (word == "both") counting.polarity = Polarity::Both;
             else return false;
             return true;
         },
         [&counting] { return std::string(PolarityName(counting.polarity)); }, "dark, light or both"},
    };
    if (detector) {
        keys.push_back(NumberKey("Blur", detector->GaussianBlurIdx, "a whole number"));
        keys.push_back(NumberKey("Threshold", detector->ThresholdValue, "a whole number"));
    }
    return keys;
}

}  // namespace

std::vector<std::string> ReadInspectionKeys(const ProfileDocument& document, InspectionSettings& settings,
                                            DetectorParameters* detector) {
    std::vector<std::string> problems;
    for (const Key& key : KeysOf(settings, detector)) {
        const std::optional<std::string> text = document.Value(kInspectionSection, key.name);
        if (text && !key.read(*text))
            problems.push_back(std::string(key.name) + ": \"" + *text + "\" is not " + key.expected);
    }
    return problems;
}

bool HasInspectionKeys(const ProfileDocument& document) {
    InspectionSettings settings;
    DetectorParameters detector;
    for (const Key& key : KeysOf(settings, &detector))
        if (document.Value(kInspectionSection, key.name)) return true;
    return false;
}

void WriteInspectionKeys(ProfileDocument& document, const InspectionSettings& settings,
                         const DetectorParameters* detector) {
    // The keys only read from these copies.
    InspectionSettings values = settings;
    DetectorParameters parameters = detector ? *detector : DetectorParameters{};
    for (const Key& key : KeysOf(values, detector ? &parameters : nullptr))
        document.SetValue(kInspectionSection, key.name, key.write());
}

QString LoadInspectionProfile(const QString& path, InspectionProfile& profile) {
    const QFileInfo info(path);
    const QString cannot = QString("cannot read the profile \"%1\": ").arg(path);
    if (!info.exists()) return cannot + "no such file";
    if (!info.isFile()) return cannot + "not a regular file";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return cannot + file.errorString();
    file.close();
    const ProfileFile profileFile(path);
    if (!HasInspectionKeys(profileFile.Snapshot()))
        return QString("the profile \"%1\" holds no [%2] settings").arg(path, kInspectionSection);
    InspectionProfile read = profile;
    const std::vector<std::string> problems = ReadInspectionKeys(profileFile.Snapshot(), read.inspection, &read.detector);
    if (!problems.empty()) {
        QString error = QString("the profile \"%1\" has a value that cannot be used: ").arg(path);
        for (std::size_t i = 0; i < problems.size(); ++i) error += (i ? "; " : "") + QString::fromStdString(problems[i]);
        return error;
    }
    profile = read;
    return {};
}

QString SaveInspectionProfile(const QString& path, const InspectionProfile& profile) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return QString("cannot write the profile \"%1\": not a regular file").arg(path);
    if (info.exists() && info.size() > 0 && !HasInspectionKeys(ProfileFile(path).Snapshot()))
        return QString("\"%1\" holds something other than a profile: not written over").arg(path);
    const bool written = ProfileFile::Rewrite(path, [&](ProfileDocument& document) {
        WriteInspectionKeys(document, profile.inspection, &profile.detector);
    });
    if (!written) return QString("cannot write the profile \"%1\"").arg(path);
    return {};
}

}  // namespace vistrel
