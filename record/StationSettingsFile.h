#pragma once
// The station's settings in the settings file, in sections of their own after the
// program's original ones: "Inspection" (zone, criteria, counting, picture check: the keys
// of an inspection profile, InspectionProfile.h) and "Records".
// A file without them reads as the defaults. An Inspection value is taken only as the
// settings dialog shows it (InspectionFieldRanges.h): at the dialog's precision, and when
// it is missing, not a number or outside the dialog's range it reads as its default while
// the other values are kept; a gray level window whose minimum exceeds its maximum gives
// the window's defaults, and values that the settings check refuses together give the
// whole section's defaults. What is written back is what is in force.

#include "ProfileDocument.h"
#include "StationSettings.h"

namespace vistrel {

StationSettings ReadStationSettings(const QString& settingsPath);
// Puts the station's entries into `document` (used inside the one whole-file write).
void WriteStationSettings(ProfileDocument& document, const StationSettings& settings);

}  // namespace vistrel
