#pragma once
// Inspection profiles: an INI file whose [Inspection] section holds the keys of the
// settings file's own [Inspection] section (zone, criteria, counting, picture check) and
// the detector's two parameters, Blur and Threshold. The window loads and saves them
// (Inspection / "Load profile..." and "Save profile..."); the batch inspector reads the
// same keys, so a profile carries a station's whole judgement from one to the other.
//
// A profile is a whole inspection: a key it lacks takes its default, as in the settings
// file, except Blur and Threshold, which a profile may leave to the sliders. Unlike the
// settings file, a profile is read strictly: a value that cannot be used, or settings
// that do not fit together, make the whole profile refused with a message that names
// the key, and nothing of it is applied.

#include <QString>
#include <optional>
#include <stdexcept>

#include "InspectionSettings.h"

namespace vistrel {

struct InspectionProfile {
    InspectionSettings inspection;
    std::optional<int> blur;       // the detector's degree of blur, 0..300
    std::optional<int> threshold;  // and its threshold, -10..10
};

// Why a profile could not be read or written (English, for the message box).
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the profile at `path`; throws ProfileError when the file cannot be read, holds no
// [Inspection] entries, or holds one that cannot be used.
InspectionProfile ReadInspectionProfile(const QString& path);

// Writes `profile` to `path` in one step (the old file stays whole when that fails). A
// profile already there keeps its other lines and sections (comments, notes of the tool
// that made it); any other file is replaced. Throws ProfileError when it cannot be written.
void WriteInspectionProfile(const QString& path, const InspectionProfile& profile);

}  // namespace vistrel
