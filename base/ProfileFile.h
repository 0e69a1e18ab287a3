#pragma once
// An INI file on disk (matching rules in ProfileDocument.h).
//
// Every change is one complete, crash-safe replacement of the file: the file is read
// once, changed in memory, written whole beside it, synced to disk and renamed over it
// (QSaveFile), so a crash or power loss leaves either the old or the new file, never a
// torn or half-updated one. A write that fails on the way (a full disk) keeps the old
// file. The replacement keeps the file's permissions and its text encoding: UTF-8 (with or
// without a byte order mark) or UTF-16 with a byte order mark, as Windows writes them.
//
// What is refused, leaving the file as it was:
//   - a file without any write permission, also for a user (such as root) whom the
//     system would let write it anyway;
//   - anything but a regular file (a folder, a named pipe, a device), or a file larger
//     than kMaxFileBytes, or a change that would make it larger than that;
//   - a symbolic link, unless its target is a regular file owned by the link's owner
//     (the rule the Linux kernel applies to links in shared folders); a link that is
//     followed stays a link and its target is what gets replaced;
//   - a UTF-16 file that would not come back byte for byte (broken UTF-16).

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ProfileDocument.h"

namespace vistrel {

// The encoding a profile file was found in, and is written back in.
enum class ProfileEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian };

class ProfileFile {
public:
    // Larger files are not read (the values read take their defaults) and not written,
    // and no write makes a file larger.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // Reads the file once; a missing, unreadable or oversized file reads as empty.
    explicit ProfileFile(QString path);

    const QString& Path() const { return path_; }
    ProfileEncoding Encoding() const { return encoding_; }

    // The value of `key` in `section` as read when the object was made.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // The value as a number (ParseProfileInteger), `fallback` when missing or not one.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
    // The whole file as read when the object was made.
    const ProfileDocument& Snapshot() const { return snapshot_; }

    // Writes one entry into the file as it is on disk now (Rewrite with that one change).
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);

    // Reads the file as it is on disk now, applies `change` to it in memory and replaces
    // the file with the result in one step. Returns false, leaving the file as it was,
    // when the file cannot be read, is refused (above), or cannot be replaced (a folder
    // that cannot be written, a full disk). `change` may throw; nothing is written then.
    bool Rewrite(const std::function<void(ProfileDocument&)>& change);
    // The same for the file at `path`, without reading it beforehand.
    static bool Rewrite(const QString& path, const std::function<void(ProfileDocument&)>& change);

private:
    // Rewrite; on success `written` and `encoding` are what the file now holds.
    static bool RewriteFile(const QString& path, const std::function<void(ProfileDocument&)>& change,
                            ProfileDocument& written, ProfileEncoding& encoding);

    QString path_;
    ProfileEncoding encoding_ = ProfileEncoding::Utf8;
    ProfileDocument snapshot_;
};

}  // namespace vistrel
