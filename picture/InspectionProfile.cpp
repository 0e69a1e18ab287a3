/*
 * Reads and writes the inspection settings and detector parameters of a profile through one table
 * of keys, built by KeysOf over references to the settings it fills or writes from. Each key pairs
 * a parser, which takes a value only as the settings dialog would show it, with a writer for the
 * value in force. ReadInspectionKeys and WriteInspectionKeys walk that table over a
 * ProfileDocument's inspection section. LoadInspectionProfile and SaveInspectionProfile wrap them
 * with file checks. A profile is changed only when every value read is usable.
 */
#include "InspectionProfile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>

#include "InspectionFieldRanges.h"
#include "NumberText.h"
#include "ProfileFile.h"

namespace vistrel {

namespace {

// One key: how its text becomes the setting (false: not a value it takes) and the text
// the setting is written as.
struct Key {
    // The key's name in the inspection section, used both to look it up and to set it.
    const char* name;
    // On false the setting is left as it was; every parser here changes its setting only on
    // success.
    std::function<bool(const std::string&)> read;
    // Text of the setting as it stands when called, so it reflects changes made after KeysOf built
    // the key.
    std::function<std::string()> write;
    std::string expected;  // what the value must be, for the message
};

// Used so that keyword values such as "Auto" or "CIRCLE" match case-insensitively.
std::string Lower(std::string text) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Number(double value) {
    char text[64];
    // Ten significant digits keep every value at the dialog's precisions, such as 0.9999 or
    // 254.125, without trailing zeros.
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string RangeText(const DecimalRange& range) {
    return "a number from " + Number(range.min) + " to " + Number(range.max);
}

std::string RangeText(const CountRange& range) {
    // The open-ended ranges (kMinArea, kMostBlemishes, kMaxArea) read as "at least" rather than
    // quoting INT_MAX.
    if (range.max == INT_MAX) return "a whole number of at least " + std::to_string(range.min);
    return "a whole number from " + std::to_string(range.min) + " to " + std::to_string(range.max);
}

// A value with decimals, taken as the settings dialog shows it (InspectionFieldRanges.h):
// at the dialog's precision, and only within its range.
Key DecimalKey(const char* name, double& value, const DecimalRange& range) {
    // The parser and writer hold `value` by reference, so the Key must not outlive the settings it
    // was built over.
    return {name,
            [&value, range](const std::string& text) {
                const std::optional<double> number = ParseNumberText<double>(text);
                // Example with kZoneCentre: "1.00004" rounds to 1.0000 and is taken as 1, while
                // "-0.2" lies outside 0 to 1 and is refused.
                const std::optional<double> shown = number ? AsShown(*number, range) : std::nullopt;
                if (shown) value = *shown;
                return shown.has_value();
            },
            [&value] { return Number(value); }, RangeText(range)};
}

// A whole number within the dialog's range.
template <typename Count>
Key CountKey(const char* name, Count& value, const CountRange& range) {
    return {name,
            [&value, range](const std::string& text) {
                // Parsed as long long so that values beyond long, or below the minimum, such as
                // MinArea "0", are refused by AsShown instead of wrapping.
                const std::optional<long long> number = ParseNumberText<long long>(text);
                const std::optional<long> shown = number ? AsShown(*number, range) : std::nullopt;
                if (shown) value = Count(*shown);
                return shown.has_value();
            },
            [&value] { return std::to_string(value); }, RangeText(range)};
}

// The keys of `settings` (and of `detector`, when given), in the order they are written.
std::vector<Key> KeysOf(InspectionSettings& settings, DetectorParameters* detector) {
    // These references, and those inside each Key, point into `settings`, which must outlive the
    // returned vector.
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
        DecimalKey("ZoneCentreX", zone.centreX, field_range::kZoneCentre),
        DecimalKey("ZoneCentreY", zone.centreY, field_range::kZoneCentre),
        DecimalKey("ZoneRadius", zone.radius, field_range::kZoneRadius),
        DecimalKey("ZoneMargin", zone.margin, field_range::kZoneMargin),
        DecimalKey("CentreFraction", settings.centreFraction, field_range::kCentreFraction),
        CountKey("MinArea", criteria.minArea, field_range::kMinArea),
        CountKey("MaxCentre", criteria.maxCentre, field_range::kMostBlemishes),
        CountKey("MaxOuter", criteria.maxOuter, field_range::kMostBlemishes),
        {"MaxArea",
         [&criteria](const std::string& text) {
             const std::optional<long long> number = ParseNumberText<long long>(text);
             const std::optional<long> area = number ? AsShown(*number, field_range::kMaxArea) : std::nullopt;
             if (!area) return false;
             // Zero is the written form of "no limit": it clears maxArea, and the writer turns an
             // empty maxArea back into 0.
             criteria.maxArea = *area > 0 ? std::optional<long>(*area) : std::nullopt;
             return true;
         },
         [&criteria] { return std::to_string(criteria.maxArea.value_or(0)); },
         RangeText(field_range::kMaxArea) + " (0: no limit)"},
        DecimalKey("LevelMin", criteria.levelMin, field_range::kLevel),
        DecimalKey("LevelMax", criteria.levelMax, field_range::kLevel),
        DecimalKey("MaxClipped", criteria.maxClippedPercent, field_range::kClippedPercent),
        {"MinContrast",
         [&counting](const std::string& text) {
             // The comma returns true after the reset, so "auto" in any case leaves minContrast
             // empty.
             if (Lower(text) == "auto") return counting.minContrast.reset(), true;
             const std::optional<double> number = ParseNumberText<double>(text);
             const std::optional<double> contrast = number ? AsShown(*number, field_range::kMinContrast) : std::nullopt;
             if (contrast) counting.minContrast = *contrast;
             return contrast.has_value();
         },
         [&counting] { return counting.minContrast ? Number(*counting.minContrast) : std::string("auto"); },
         "auto or " + RangeText(field_range::kMinContrast)},
        DecimalKey("MinDepth", counting.minDepthPercent, field_range::kMinDepth),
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
    // Without a detector the Blur and Threshold keys are neither read nor written, and a file's
    // values for them are ignored.
    if (detector) {
        keys.push_back(CountKey("Blur", detector->GaussianBlurIdx, CountRange{kMinGaussianBlurIdx, kMaxGaussianBlurIdx}));
        keys.push_back(CountKey("Threshold", detector->ThresholdValue, CountRange{kMinThresholdValue, kMaxThresholdValue}));
    }
    return keys;
}

}  // namespace

std::vector<std::string> ReadInspectionKeys(const ProfileDocument& document, InspectionSettings& settings,
                                            DetectorParameters* detector) {
    std::vector<std::string> problems;
    // A key the document lacks keeps its current value; only present, unusable text is reported.
    for (const Key& key : KeysOf(settings, detector)) {
        const std::optional<std::string> text = document.Value(kInspectionSection, key.name);
        // Good values are still stored even when another key fails, which is why
        // LoadInspectionProfile reads into a copy.
        if (text && !key.read(*text))
            problems.push_back(std::string(key.name) + ": \"" + *text + "\" is not " + key.expected);
    }
    return problems;
}

bool HasInspectionKeys(const ProfileDocument& document) {
    // Throwaway settings that KeysOf needs to bind to; only the key names are used here.
    InspectionSettings settings;
    DetectorParameters detector;
    // Any one key, Blur and Threshold included, is enough to count as a profile.
    for (const Key& key : KeysOf(settings, &detector))
        if (document.Value(kInspectionSection, key.name)) return true;
    return false;
}

void WriteInspectionKeys(ProfileDocument& document, const InspectionSettings& settings,
                         const DetectorParameters* detector) {
    // The keys only read from these copies.
    InspectionSettings values = settings;
    // KeysOf binds non-const references, so the caller's settings are copied rather than cast.
    DetectorParameters parameters = detector ? *detector : DetectorParameters{};
    // A null detector gives the parameters copy no use and leaves Blur and Threshold unwritten.
    for (const Key& key : KeysOf(values, detector ? &parameters : nullptr))
        document.SetValue(kInspectionSection, key.name, key.write());
}

QString LoadInspectionProfile(const QString& path, InspectionProfile& profile) {
    const QFileInfo info(path);
    const QString cannot = QString("cannot read the profile \"%1\": ").arg(path);
    if (!info.exists()) return cannot + "no such file";
    if (!info.isFile()) return cannot + "not a regular file";
    QFile file(path);
    // Opened and closed only so that a file that cannot be opened is reported with the system's
    // reason.
    if (!file.open(QIODevice::ReadOnly)) return cannot + file.errorString();
    file.close();
    const ProfileFile profileFile(path);
    if (!HasInspectionKeys(profileFile.Snapshot()))
        return QString("the profile \"%1\" holds no [%2] settings").arg(path, kInspectionSection);
    // Starts from the caller's profile, so keys the file lacks keep the caller's values.
    InspectionProfile read = profile;
    const std::vector<std::string> problems = ReadInspectionKeys(profileFile.Snapshot(), read.inspection, &read.detector);
    if (!problems.empty()) {
        QString error = QString("the profile \"%1\" has a value that cannot be used: ").arg(path);
        // All problems are joined with "; " so that one message names each bad key.
        for (std::size_t i = 0; i < problems.size(); ++i) error += (i ? "; " : "") + QString::fromStdString(problems[i]);
        return error;
    }
    // The caller's profile changes only when every present key was usable.
    profile = read;
    return {};
}

QString SaveInspectionProfile(const QString& path, const InspectionProfile& profile) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return QString("cannot write the profile \"%1\": not a regular file").arg(path);
    // An empty or missing file may be written, but a non-empty file with no inspection keys is
    // refused.
    if (info.exists() && info.size() > 0 && !HasInspectionKeys(ProfileFile(path).Snapshot()))
        return QString("\"%1\" holds something other than a profile: not written over").arg(path);
    const bool written = ProfileFile::Rewrite(path, [&](ProfileDocument& document) {
        WriteInspectionKeys(document, profile.inspection, &profile.detector);
    });
    // A false result from ProfileFile::Rewrite is reported without a reason.
    if (!written) return QString("cannot write the profile \"%1\"").arg(path);
    return {};
}

}  // namespace vistrel
