#include "PictureLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace vistrel {

namespace {

// Decoding never allocates more than this, whatever size a file claims.
constexpr int kDecodeAllocationLimitMiB = 1200;

// The format named by a file's first bytes, or an empty name.
QByteArray FormatFromSignature(const QByteArray& head) {
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return "gif";
    if (head.startsWith("BM")) return "bmp";
    if (head.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))) return "tiff";
    if (head.startsWith("\xFF\xD8\xFF")) return "jpeg";
    return {};
}

// The format named by a file's extension, when a reader for it is installed.
QByteArray FormatFromExtension(const QString& path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix.isEmpty()) return {};
    return QImageReader::supportedImageFormats().contains(suffix) ? suffix : QByteArray();
}

[[noreturn]] void ThrowDecodeFailure(const QString& path) {
    throw PictureLoadError(QStringLiteral("Loading bitmap failed (%1).").arg(path).toStdString());
}

}  // namespace

QImage LoadPicture(const QString& path) {
    QFile file(path);
    const bool isFolder = !path.isEmpty() && QFileInfo(path).isDir();
    if (path.isEmpty() || isFolder || !file.open(QIODevice::ReadOnly)) {
        const QString reason = path.isEmpty() ? QStringLiteral("No file name given.")
                               : isFolder     ? QStringLiteral("It is a folder.")
                                              : file.errorString();
        throw PictureLoadError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason).toStdString());
    }

    QByteArray format = FormatFromSignature(file.peek(16));
    if (format.isEmpty()) format = FormatFromExtension(path);
    if (format.isEmpty()) ThrowDecodeFailure(path);

    QImageReader reader(&file, format);
    reader.setAllocationLimit(kDecodeAllocationLimitMiB);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        reader.setScaledSize(size.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio));

    QImage image = reader.read();
    if (image.isNull()) ThrowDecodeFailure(path);
    // Formats that decode at full size even when asked for less are reduced here.
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        image = image.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.convertTo(QImage::Format_ARGB32);
    if (image.isNull()) ThrowDecodeFailure(path);
    return image;
}

BitmapView ViewOfImage(QImage& image) {
    if (image.isNull()) return {};
    return {image.bits(), image.width(), image.height(), image.bytesPerLine()};
}

}  // namespace vistrel
