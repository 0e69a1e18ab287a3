#pragma once
// An INI file on disk, read and written one entry at a time like the Windows profile
// functions (matching rules in ProfileDocument.h).
//
// Every write is one complete, crash-safe replacement of the file: the new content is
// written beside it and renamed over it (QSaveFile), so a crash or power loss leaves
// either the old or the new file, never a torn one. The replacement keeps the file's
// permissions, and a symbolic link stays a link: its target is what gets replaced.
// A file without any write permission is refused, also for a user (such as root) whom
// the system would let write it anyway.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "ProfileDocument.h"

namespace vistrel {

class ProfileFile {
public:
    // Larger files are not read (the values read take their defaults) and not written.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // Reads the file once; a missing, unreadable or oversized file reads as empty.
    explicit ProfileFile(QString path);

    const QString& Path() const { return path_; }

    // The value of `key` in `section` as read when the object was made.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // The value as a number (ParseProfileInteger), `fallback` when missing or not one.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;

    // Writes one entry into the file as it is on disk now and replaces the file.
    // Returns false, leaving the file as it was, when the file cannot be read or
    // replaced (no write permission, a folder that cannot be written, a full disk).
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);

private:
    QString path_;
    ProfileDocument snapshot_;
};

}  // namespace vistrel
