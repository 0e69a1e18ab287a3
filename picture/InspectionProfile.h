#pragma once
// An inspection profile: how a station inspects, as the keys of an [Inspection] section.
// The window's settings file keeps its inspection settings in a section of that name with
// these keys; a profile file holds the detector's Blur and Threshold as well, so that a
// profile made by `vistrel-inspect tune` or saved by the window loads in either.
//
// Keys and values: Zone (off, auto, circle), ZoneCentreX, ZoneCentreY, ZoneRadius,
// ZoneMargin, CentreFraction, MinArea, MaxCentre, MaxOuter, MaxArea (0: no limit),
// LevelMin, LevelMax, MaxClipped, MinContrast (auto or gray levels), MinDepth (percent),
// Polarity (dark, light, both), Blur, Threshold. The words are read in any letter case.

#include <QString>
#include <string>
#include <vector>

#include "DetectorParameters.h"
#include "InspectionSettings.h"
#include "ProfileDocument.h"

namespace vistrel {

inline constexpr char kInspectionSection[] = "Inspection";

struct InspectionProfile {
    InspectionSettings inspection;
    DetectorParameters detector;
};

// Reads the keys present in `document`'s [Inspection] section over `settings`, and over
// `detector` when given (Blur, Threshold); a missing key leaves its value. Returns one
// message for each value that cannot be read ("MinContrast: \"x\" is neither auto nor a
// number"), whose setting is left as it was. Whether the settings fit together is
// CheckInspectionSettings' business.
std::vector<std::string> ReadInspectionKeys(const ProfileDocument& document, InspectionSettings& settings,
                                            DetectorParameters* detector = nullptr);

// Whether `document` holds any of the keys above in an [Inspection] section.
bool HasInspectionKeys(const ProfileDocument& document);

// Writes every key of `settings`, and of `detector` when given, into `document`'s
// [Inspection] section.
void WriteInspectionKeys(ProfileDocument& document, const InspectionSettings& settings,
                         const DetectorParameters* detector = nullptr);

// Reads the profile file at `path` over `profile`. Returns the error to show, or empty:
// the file cannot be read, holds no [Inspection] keys, or a value cannot be read.
QString LoadInspectionProfile(const QString& path, InspectionProfile& profile);

// Writes `profile` into the file at `path`, whole or not at all, keeping what else the
// file holds. A file that holds something but no [Inspection] keys is refused, so that a
// mistyped name never writes into a picture or a document. Returns the error, or empty.
QString SaveInspectionProfile(const QString& path, const InspectionProfile& profile);

}  // namespace vistrel
