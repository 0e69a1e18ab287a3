#include "ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProfileNumber.h"

namespace vistrel {

namespace {

enum class LoadResult { Loaded, Missing, Failed };

// A file's content as the UTF-8 text the document works on.
struct FileText {
    QByteArray utf8;
    ProfileEncoding encoding = ProfileEncoding::Utf8;
    bool writesBackExactly = true;  // encoding `utf8` again gives the bytes on disk
};

QStringConverter::Encoding ConverterOf(ProfileEncoding encoding) {
    return encoding == ProfileEncoding::Utf16BigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
}

// `text` in `encoding`; UTF-16 with its byte order mark.
QByteArray Encode(const QByteArray& text, ProfileEncoding encoding) {
    if (encoding == ProfileEncoding::Utf8) return text;
    QStringEncoder encoder(ConverterOf(encoding), QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(text));
}

FileText Decode(const QByteArray& bytes) {
    FileText text;
    if (bytes.startsWith("\xFF\xFE"))
        text.encoding = ProfileEncoding::Utf16LittleEndian;
    else if (bytes.startsWith("\xFE\xFF"))
        text.encoding = ProfileEncoding::Utf16BigEndian;
    if (text.encoding == ProfileEncoding::Utf8) {
        text.utf8 = bytes;
        return text;
    }
    QStringDecoder decoder(ConverterOf(text.encoding), QStringConverter::Flag::Default);  // drops the mark
    text.utf8 = QString(decoder.decode(bytes)).toUtf8();
    text.writesBackExactly = !decoder.hasError() && Encode(text.utf8, text.encoding) == bytes;
    return text;
}

// Reads the whole file. Only a regular file is read; opening never waits (a named pipe
// put in the file's place is refused, not waited on).
LoadResult LoadBytes(const QString& path, QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LoadResult::Missing : LoadResult::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > ProfileFile::kMaxFileBytes) {
        ::close(fd);
        return LoadResult::Failed;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return LoadResult::Failed;
    }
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

// A symbolic link is followed for writing only when it leads to a regular file whose
// owner also owns the link, so that a link planted in the file's place cannot send the
// write to somebody else's file, or create a file wherever it points.
bool MayFollowForWriting(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
    struct stat target {};
    if (::stat(name.constData(), &target) != 0) return false;  // leads nowhere
    return S_ISREG(target.st_mode) && target.st_uid == link.st_uid;
}

// Makes a finished rename last through a power loss: the folder's entry is on disk.
void SyncFolderOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces the file at `path` with `content`: a new file beside it, written, flushed and
// on disk, then renamed over the old one. Any failure on the way (a full disk, a write
// cut short, a failed sync) removes the new file and leaves the old one as it was.
bool ReplaceWhole(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered: each write reaches the file at once and a failure shows in its result
    // and fails the commit. (A buffered write would only fail in the flush that commit()
    // makes, and that failure does not stop commit() from renaming the file.)
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    // commit() syncs as well but does not look at the result: a sync that fails here
    // (a disk that could not take the data after all) must keep the old file.
    if (file.write(content) != content.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    SyncFolderOf(path);
    return true;
}

}  // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {
    QByteArray bytes;
    if (LoadBytes(path_, bytes) != LoadResult::Loaded) return;
    const FileText text = Decode(bytes);
    encoding_ = text.encoding;
    snapshot_ = ProfileDocument::Parse(std::string_view(text.utf8.constData(), std::size_t(text.utf8.size())));
}

std::optional<std::string> ProfileFile::ReadString(std::string_view section, std::string_view key) const {
    return snapshot_.Value(section, key);
}

int ProfileFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    const auto text = ReadString(section, key);
    return text ? ParseProfileInteger(*text, fallback) : fallback;
}

bool ProfileFile::Rewrite(const std::function<void(ProfileDocument&)>& change) {
    return RewriteFile(path_, change, snapshot_, encoding_);
}

bool ProfileFile::Rewrite(const QString& path, const std::function<void(ProfileDocument&)>& change) {
    ProfileDocument written;
    ProfileEncoding encoding = ProfileEncoding::Utf8;
    return RewriteFile(path, change, written, encoding);
}

bool ProfileFile::RewriteFile(const QString& path, const std::function<void(ProfileDocument&)>& change,
                              ProfileDocument& written, ProfileEncoding& encoding) {
    if (!MayFollowForWriting(path)) return false;
    QByteArray bytes;
    const LoadResult loaded = LoadBytes(path, bytes);
    if (loaded == LoadResult::Failed) return false;  // never replace what could not be read
    if (loaded == LoadResult::Loaded && !MayWrite(QFileInfo(path))) return false;
    const FileText text = Decode(bytes);
    if (!text.writesBackExactly) return false;

    ProfileDocument document =
        ProfileDocument::Parse(std::string_view(text.utf8.constData(), std::size_t(text.utf8.size())));
    change(document);
    const std::string serialized = document.Serialize();
    const QByteArray content = Encode(QByteArray(serialized.data(), qsizetype(serialized.size())), text.encoding);
    if (loaded == LoadResult::Loaded && content == bytes) {
        encoding = text.encoding;
        written = std::move(document);
        return true;  // already there: nothing to replace
    }

    // Never a file that the next start could not read.
    if (content.size() > kMaxFileBytes) return false;
    if (!ReplaceWhole(path, content)) return false;
    encoding = text.encoding;
    written = std::move(document);
    return true;
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return Rewrite([&](ProfileDocument& document) { document.SetValue(section, key, value); });
}

bool ProfileFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, FormatProfileInteger(value));
}

}  // namespace vistrel
