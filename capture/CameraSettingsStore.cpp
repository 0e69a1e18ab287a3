/*
 * Reads and writes the settings chosen for each camera in the camera's own section of the profile
 * file, one key per setting. The section name is built from the camera's identity key with
 * characters a section header cannot hold replaced by underscores.
 */
#include "CameraSettingsStore.h"

#include <string>

#include "ProfileFile.h"
#include "ProfileNumber.h"

namespace vistrel {

QByteArray CameraSettingsSection(const CameraIdentity& camera) {
    QByteArray section = "Camera " + camera.Key();
    for (char& c : section)
        if (c == ']' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7F) c = '_';
    return section.trimmed();
}

CameraSettingValues ReadCameraSettings(const QString& path, const CameraIdentity& camera) {
    CameraSettingValues values;
    // Without a settings file every value stays empty, so the camera keeps its own settings.
    if (path.isEmpty()) return values;
    const ProfileFile file(path);
    const std::string section = CameraSettingsSection(camera).toStdString();
    for (CameraSetting setting : kCameraSettings) {
        const std::optional<std::string> text = file.ReadString(section, SettingKey(setting));
        if (!text || text->empty()) continue;
        // A value that is not a number is no choice: the camera keeps its own. (Two
        // fallbacks tell a number from text that gives the fallback.)
        const int value = ParseProfileInteger(*text, 0);
        if (value == ParseProfileInteger(*text, 1)) ValueOf(values, setting) = value;
    }
    return values;
}

void StoreCameraSettings(ProfileDocument& document, const CameraIdentity& camera, const CameraSettingValues& values) {
    const std::string section = CameraSettingsSection(camera).toStdString();
    for (CameraSetting setting : kCameraSettings) {
        const std::optional<int>& value = ValueOf(values, setting);
        // An unchosen setting is written as an empty value, which clears any number the section
        // held before.
        document.SetValue(section, SettingKey(setting), value ? FormatProfileInteger(*value) : std::string());
    }
}

}  // namespace vistrel
