#include "ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "ProfileNumber.h"

namespace vistrel {

namespace {

enum class LoadResult { Loaded, Missing, Failed };

// Reads the whole file into `bytes`.
LoadResult LoadBytes(const QString& path, QByteArray& bytes) {
    const QFileInfo info(path);  // follows symbolic links
    if (!info.exists()) return LoadResult::Missing;
    if (!info.isFile() || info.size() > ProfileFile::kMaxFileBytes) return LoadResult::Failed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return LoadResult::Failed;
    bytes = file.read(ProfileFile::kMaxFileBytes + 1);
    if (bytes.size() > ProfileFile::kMaxFileBytes || file.error() != QFileDevice::NoError)
        return LoadResult::Failed;
    return LoadResult::Loaded;
}

// Write access as the system grants it, and a write permission bit in the file's mode:
// a file that nobody may write stays read-only also for root. (The "User" flags of
// QFileInfo describe the caller's access, not the mode, so they are left out.)
bool MayWrite(const QFileInfo& info) {
    constexpr auto anyWriteBit = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.isWritable() && (info.permissions() & anyWriteBit);
}

}  // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {
    QByteArray bytes;
    if (LoadBytes(path_, bytes) == LoadResult::Loaded)
        snapshot_ = ProfileDocument::Parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

std::optional<std::string> ProfileFile::ReadString(std::string_view section, std::string_view key) const {
    return snapshot_.Value(section, key);
}

int ProfileFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    const auto text = ReadString(section, key);
    return text ? ParseProfileInteger(*text, fallback) : fallback;
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    QByteArray bytes;
    const LoadResult loaded = LoadBytes(path_, bytes);
    if (loaded == LoadResult::Failed) return false;  // never replace what could not be read
    if (loaded == LoadResult::Loaded && !MayWrite(QFileInfo(path_))) return false;

    ProfileDocument document =
        ProfileDocument::Parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    document.SetValue(section, key, value);
    const std::string content = document.Serialize();
    if (loaded == LoadResult::Loaded && content == std::string_view(bytes.constData(), std::size_t(bytes.size()))) {
        snapshot_ = std::move(document);
        return true;  // already there: nothing to replace
    }

    QSaveFile file(path_);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(content.data(), qint64(content.size())) != qint64(content.size())) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    snapshot_ = std::move(document);
    return true;
}

bool ProfileFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, FormatProfileInteger(value));
}

}  // namespace vistrel
