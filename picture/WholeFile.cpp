#include "WholeFile.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include "LocalFileName.h"
#include "WriteTarget.h"

namespace vistrel {

namespace {

// Qt names the reason of a failed write only now and then ("Unknown error" otherwise).
// The likeliest, a full disk, is told from the space left beside the file, taken while
// the unfinished temporary file still holds what was written.
QString CannotWrite(const QString& path, QString reason) {
    constexpr qint64 kNearlyFull = 64 * 1024;
    if (reason.isEmpty() || reason == QStringLiteral("Unknown error")) {
        const QStorageInfo volume(QFileInfo(path).absolutePath());
        const bool full = volume.isValid() && volume.bytesAvailable() < kNearlyFull;
        reason = full ? QString::fromLocal8Bit(std::strerror(ENOSPC)) : QStringLiteral("The system gave no reason.");
    }
    return QStringLiteral("Cannot write \"%1\". %2").arg(path, reason);
}

// Unbuffered, so that a write that does not fit fails as a whole, with the system's
// reason where Qt keeps one; through the buffer it came back short, with no reason.
bool OpenForWriting(QSaveFile& file) { return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

// The file's own error when it has one: the image writer only knows that a write failed.
QString ReasonOf(const QSaveFile& file, const QString& otherwise) {
    return file.error() != QFileDevice::NoError ? file.errorString() : otherwise;
}

// The file that a write to `path` replaces (WriteTarget), or the refusal to show.
// QSaveFile would follow any link itself and rename its new file over whatever the link
// leads to, a device node included; it is given the checked target instead.
std::optional<QString> TargetOf(const QString& path, QString& refusal) {
    const WriteTarget target = CheckWriteTarget(EncodeFileName(path));
    if (!target.Allowed()) {
        refusal = QStringLiteral("Cannot write \"%1\". %2").arg(path, target.refusal);
        return std::nullopt;
    }
    return DecodeFileName(target.file);
}

}  // namespace

QString WriteFileWhole(const QString& path, const QByteArray& bytes) {
    QString refusal;
    const std::optional<QString> target = TargetOf(path, refusal);
    if (!target) return refusal;
    QSaveFile file(*target);
    if (!OpenForWriting(file) || file.write(bytes) != bytes.size() || !file.commit())
        return CannotWrite(path, file.errorString());
    return {};
}

QString WritePngWhole(const QString& path, const QImage& picture) {
    QString refusal;
    const std::optional<QString> target = TargetOf(path, refusal);
    if (!target) return refusal;
    QSaveFile file(*target);
    if (!OpenForWriting(file)) return CannotWrite(path, file.errorString());
    QImageWriter writer(&file, "png");
    if (!writer.write(picture)) return CannotWrite(path, ReasonOf(file, writer.errorString()));
    if (!file.commit()) return CannotWrite(path, file.errorString());
    return {};
}

}  // namespace vistrel
