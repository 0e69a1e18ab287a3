/*
 * Writes whole files through QSaveFile, which replaces the target only on commit, so a failed
 * write leaves any earlier file in place. Both functions return an empty string on success, else
 * the reason as text.
 */
#include "WholeFile.h"

#include <QImageWriter>
#include <QSaveFile>

namespace vistrel {

namespace {

QString CannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write \"%1\". %2").arg(path, reason);
}

}  // namespace

QString WriteFileWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // A short write counts as a failure too, reported with the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return CannotWrite(path, file.errorString());
    return {};
}

QString WritePngWhole(const QString& path, const QImage& picture) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return CannotWrite(path, file.errorString());
    QImageWriter writer(&file, "png");
    if (!writer.write(picture)) return CannotWrite(path, writer.errorString());
    if (!file.commit()) return CannotWrite(path, file.errorString());
    return {};
}

}  // namespace vistrel
