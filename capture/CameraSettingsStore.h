#pragma once
// The settings chosen for each camera, kept in the program's settings file in sections
// of their own, "[Camera <identity>]", one key per setting (SettingKey). A setting that
// was not chosen is absent or empty.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

#include "CameraControlAccess.h"
#include "CameraIdentity.h"
#include "ProfileDocument.h"

namespace vistrel {

// One optional value per setting, indexed by CameraSetting.
using CameraSettingValues = std::array<std::optional<int>, kCameraSettings.size()>;

inline std::optional<int>& ValueOf(CameraSettingValues& values, CameraSetting setting) {
    return values[std::size_t(setting)];
}
inline const std::optional<int>& ValueOf(const CameraSettingValues& values, CameraSetting setting) {
    return values[std::size_t(setting)];
}

// The section name of a camera: "Camera " and its identity key, with the characters a
// section name cannot hold ("]", line breaks and other control characters) as "_".
QByteArray CameraSettingsSection(const CameraIdentity& camera);

// The settings stored for a camera; every value empty when there are none.
CameraSettingValues ReadCameraSettings(const QString& path, const CameraIdentity& camera);

// Puts the camera's section into `document` (every key; an unchosen setting as an empty
// value), for the one replacement of the settings file that also holds the rest.
void StoreCameraSettings(ProfileDocument& document, const CameraIdentity& camera, const CameraSettingValues& values);

}  // namespace vistrel
