#pragma once
// The view's settings in the settings file: the section "View", written after the
// station's sections, with Paint = all (every mark of the detector, the default) or
// counted (the marks of the counted blemishes only). A missing or unknown value reads as
// the default.

#include <QString>

#include "StationSettings.h"

namespace vistrel {

class ProfileDocument;

ViewSettings ReadViewSettings(const QString& settingsPath);
// Puts the view's entries into `document` (used inside the one whole-file write).
void WriteViewSettings(ProfileDocument& document, const ViewSettings& settings);

}  // namespace vistrel
