#include "SettingsFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <functional>
#include <vector>

#include "ProfileFile.h"
#include "ProfileNumber.h"

namespace vistrel {

namespace {

// One entry of the file. `current` gives the value written, and the default when the
// read finds none; `store` takes the value read.
struct Entry {
    const char* section;
    const char* key;
    std::function<int()> current;
    std::function<void(int)> store;
};

std::function<int()> Get(const int& variable) {
    return [&variable] { return variable; };
}
std::function<void(int)> Set(int& variable) {
    return [&variable](int value) { variable = value; };
}

// The sixteen entries, in the order they are read and written. Key names match without
// regard to surrounding blanks, and the profile module writes them trimmed, so the
// preset keys that older files carry with two leading blanks are the same entries.
std::vector<Entry> Entries(ProgramSettings& settings) {
    WindowSettings& window = settings.window;
    PresetParameters& presets = settings.presets;
    DetectorParameters& parameters = settings.parameters;
    const auto webCam = [](std::int8_t& variable) {
        return [&variable](int value) { variable = LowByteSigned(value); };
    };
    return {
        {"WebCam", "WebCam_index", Get(window.cameraListPosition), webCam(settings.WebCamIndex)},
        {"WebCam", "WebCam_format_index", Get(window.formatListPosition), webCam(settings.WebCamFormatIndex)},
        {"Placement", "Top", Get(window.top), Set(window.top)},
        {"Placement", "Left", Get(window.left), Set(window.left)},
        {"Placement", "Width", Get(window.width), Set(window.width)},
        {"Placement", "Height", Get(window.height), Set(window.height)},
        {"Parameter", "RadioButton idx", Get(presets.RadioButtonIdx), Set(presets.RadioButtonIdx)},
        {"Parameter", "GaussianBlur idx", Get(parameters.GaussianBlurIdx), Set(parameters.GaussianBlurIdx)},
        {"Parameter", "Threshold", Get(parameters.ThresholdValue), Set(parameters.ThresholdValue)},
        {"Parameter1", "GaussianBlur1 idx", Get(presets.PresetBlur1), Set(presets.PresetBlur1)},
        {"Parameter1", "Threshold1", Get(presets.PresetThreshold1), Set(presets.PresetThreshold1)},
        {"Parameter2", "GaussianBlur2 idx", Get(presets.PresetBlur2), Set(presets.PresetBlur2)},
        {"Parameter2", "Threshold2", Get(presets.PresetThreshold2), Set(presets.PresetThreshold2)},
        {"Parameter3", "GaussianBlur3 idx", Get(presets.PresetBlur3), Set(presets.PresetBlur3)},
        {"Parameter3", "Threshold3", Get(presets.PresetThreshold3), Set(presets.PresetThreshold3)},
        {"Language", "language", Get(settings.LanguageIdx), Set(settings.LanguageIdx)},
    };
}

}  // namespace

QString SettingsPathFor(const QString& executablePath) {
    const qsizetype nameStart = executablePath.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = executablePath.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= nameStart ? executablePath.left(dot) : executablePath;
    return stem + QStringLiteral(".ini");
}

QString DefaultSettingsPath() { return SettingsPathFor(QCoreApplication::applicationFilePath()); }

void ReadSettings(const QString& path, ProgramSettings& settings) {
    const ProfileFile file(path);
    for (const Entry& entry : Entries(settings))
        entry.store(file.ReadInteger(entry.section, entry.key, entry.current()));
}

SettingsWriteError::SettingsWriteError(const QString& fullPath)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(fullPath).toStdString()), path_(fullPath) {}

void WriteSettings(const QString& path, const ProgramSettings& settings,
                   const std::function<void(ProfileDocument&)>& moreEntries) {
    // The entries only read `values` here; the table is shared with the read.
    ProgramSettings values = settings;
    const bool written = ProfileFile::Rewrite(path, [&](ProfileDocument& document) {
        for (const Entry& entry : Entries(values))
            document.SetValue(entry.section, entry.key, FormatProfileInteger(entry.current()));
        if (moreEntries) moreEntries(document);
    });
    if (!written) throw SettingsWriteError(QFileInfo(path).absoluteFilePath());
}

}  // namespace vistrel
