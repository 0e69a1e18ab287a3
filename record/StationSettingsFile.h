#pragma once
// The station's settings in the settings file, in sections of their own after the
// program's original ones: "Inspection" (zone, criteria, picture check) and "Records".
// A file without them reads as the defaults; a value that is missing, not a number or
// out of its range reads as its default.

#include "ProfileDocument.h"
#include "StationSettings.h"

namespace vistrel {

StationSettings ReadStationSettings(const QString& settingsPath);
// Puts the station's entries into `document` (used inside the one whole-file write).
void WriteStationSettings(ProfileDocument& document, const StationSettings& settings);

}  // namespace vistrel
