#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "LocalFileName.h"
#include "WriteTarget.h"

namespace vistrel {

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Qt names the reason of a failed write only now and then ("Unknown error" otherwise).
// The likeliest, a full disk, is told from the space left beside the file, taken while
// the unfinished temporary file still holds what was written.
QString CannotWrite(const QString& path, QString reason) {
    constexpr qint64 kNearlyFull = 64 * 1024;
    if (reason.isEmpty() || reason == QStringLiteral("Unknown error")) {
        const QStorageInfo volume(QFileInfo(path).absolutePath());
        const bool full = volume.isValid() && volume.bytesAvailable() < kNearlyFull;
        reason = full ? SystemReason(ENOSPC) : QStringLiteral("The system gave no reason.");
    }
    return QStringLiteral("Cannot write \"%1\". %2").arg(PrintableFileName(path), reason);
}

// The whole-file write on the system's calls rather than QSaveFile: Qt turns the
// bytes of a name that are not UTF-8 into U+FFFD, and would write another file. The
// same steps as QSaveFile: a new file beside the target, the content, a flush to the
// disk, a rename over the target; any failure removes the new file and leaves the
// target as it was. `write` puts the content into the new file and gives the reason of
// a failure, or nothing.
using ContentWriter = std::function<std::optional<QString>(QFile&)>;

QString WriteWhole(const QString& path, const ContentWriter& write) {
    // Only a regular file, or a link to one of the link's owner, is written over: the
    // new file replaces the file the link leads to, and the link stays (WriteTarget).
    const WriteTarget checked = CheckWriteTarget(EncodeFileName(path));
    if (!checked.Allowed())
        return QStringLiteral("Cannot write \"%1\". %2").arg(PrintableFileName(path), checked.refusal);
    const QByteArray target = checked.file;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    // An existing file keeps its permissions; a new one gets the usual ones less umask.
    // One the user may not write is left alone, as QSaveFile leaves it.
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return CannotWrite(path, SystemReason(EISDIR));
    if (exists && ::access(target.constData(), W_OK) != 0) return CannotWrite(path, SystemReason(errno));
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + ".vistrel-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        // Until an existing file's permissions are copied, only the owner may read.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return CannotWrite(path, SystemReason(errno));
    }
    if (fd < 0) return CannotWrite(path, SystemReason(EEXIST));
    if (exists) ::fchmod(fd, existing.st_mode & 07777);

    std::optional<QString> failure;
    {
        // Unbuffered, so that a write that does not fit fails at once with the reason.
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            failure = file.errorString();
        else
            failure = write(file);
    }
    // A file system that cannot sync (EINVAL) is not a failure, as for QSaveFile; one that
    // finds it cannot store what was written (a full disk, late) is.
    if (!failure && ::fsync(fd) != 0 && errno != EINVAL) failure = SystemReason(errno);
    if (::close(fd) != 0 && !failure) failure = SystemReason(errno);
    if (!failure && ::rename(temporary.constData(), target.constData()) != 0) failure = SystemReason(errno);
    if (failure) {
        // The reason is taken before the unfinished file goes (a full disk shows then).
        const QString message = CannotWrite(path, *failure);
        ::unlink(temporary.constData());
        return message;
    }
    return {};
}

}  // namespace

QString WriteFileWhole(const QString& path, const QByteArray& bytes) {
    return WriteWhole(path, [&](QFile& file) -> std::optional<QString> {
        if (file.write(bytes) != bytes.size()) return file.errorString();
        return std::nullopt;
    });
}

QString WritePngWhole(const QString& path, const QImage& picture) {
    return WriteWhole(path, [&](QFile& file) -> std::optional<QString> {
        QImageWriter writer(&file, "png");
        if (writer.write(picture)) return std::nullopt;
        // The file's own error when it has one: the image writer only knows that a write failed.
        return file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
    });
}

}  // namespace vistrel
