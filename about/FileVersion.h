#pragma once

#include <QString>

namespace vistrel {

// The text every reader shows for a file without a readable version record.
inline constexpr char kUnknownVersion[] = "?.?.?.?";

// The version record of the executable at `path` (see VersionNote.h) as four decimal
// numbers joined by "." (for example "20.21.11.30"), read from the file itself. A file
// that is missing, not ELF, malformed, truncated or without the record gives "?.?.?.?".
QString ReadFileVersion(const QString& path);

}  // namespace vistrel
