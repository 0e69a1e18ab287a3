#pragma once
// The station's settings in the settings file, in sections of their own after the
// program's original ones: "Inspection" (zone, criteria, counting, picture check) and
// "Records". Counting: MinContrast ("auto" or gray levels), MinDepth (percent of the
// background), Polarity ("dark", "light" or "both"); missing, they read as auto, 0, dark.
// A file without them reads as the defaults; a value that is missing or not a number
// reads as its default, and Inspection values that the settings check refuses together
// (out of range, or a window whose minimum exceeds its maximum) give that whole section's
// defaults.

#include "ProfileDocument.h"
#include "StationSettings.h"

namespace vistrel {

StationSettings ReadStationSettings(const QString& settingsPath);
// Puts the station's entries into `document` (used inside the one whole-file write).
void WriteStationSettings(ProfileDocument& document, const StationSettings& settings);

}  // namespace vistrel
