#pragma once
// The program's settings file: an INI file, read once while the main window is created
// and written once when it closes. Its path is given by the caller (by default the
// executable's path with ".ini" in place of its extension).

#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "DetectorParameters.h"
#include "PresetParameters.h"

namespace vistrel {

class ProfileDocument;

// The parts of the settings that belong to the main window itself.
struct WindowSettings {
    int cameraListPosition = -1;  // selected position of ComboBox1, -1 when none
    int formatListPosition = -1;  // selected position of ComboBox2, -1 when none
    int top = 0;                  // the window's outer rectangle, in pixels
    int left = 0;
    int width = 0;
    int height = 0;
};

// Every value the sixteen entries keep. Before a read it holds the program's current
// values, which are the defaults of their entries; the read replaces them with what is
// stored (the window then applies them: the placement, the presets through the panel,
// the language through its menu). For a write it holds the values to store.
struct ProgramSettings {
    WindowSettings window;
    // Camera and format list positions read from the file: the low 8 bits of the stored
    // number, taken as signed; negative means none. A write stores the window's list
    // positions instead.
    std::int8_t WebCamIndex = -1;
    std::int8_t WebCamFormatIndex = -1;
    PresetParameters presets;        // RadioButtonIdx and the three presets
    DetectorParameters parameters;   // GaussianBlurIdx and ThresholdValue
    int LanguageIdx = 0;
};

// The settings file of the executable at `executablePath`: its extension (from the last
// "." of the file name on) replaced by ".ini", or ".ini" appended when it has none.
QString SettingsPathFor(const QString& executablePath);
// The settings file of the running program.
QString DefaultSettingsPath();

// Reads the sixteen entries in their order: WebCamIndex and WebCamFormatIndex (their
// defaults being the window's list positions), the placement, then RadioButtonIdx,
// GaussianBlurIdx, ThresholdValue, the six preset values and LanguageIdx. Every entry
// that is missing or not a number keeps its current value. Never fails; nothing is
// checked against ranges here.
void ReadSettings(const QString& path, ProgramSettings& settings);

// A settings write that failed; what() is "Unable to write to <full path>".
class SettingsWriteError : public std::runtime_error {
public:
    explicit SettingsWriteError(const QString& fullPath);
    const QString& Path() const { return path_; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    QString path_;
};

// Writes the sixteen entries in their order, from `settings`, in one crash-safe replacement of the file: it is read once, the entries are changed in
// memory and the whole file is written and renamed over the old one, so that it holds
// either the old settings or all the new ones. Throws SettingsWriteError when the file
// cannot be written (ProfileFile.h says what is refused); nothing is written then.
// `moreEntries` adds the entries of later sections (after "Language") in the same write.
void WriteSettings(const QString& path, const ProgramSettings& settings,
                   const std::function<void(ProfileDocument&)>& moreEntries = {});

}  // namespace vistrel
