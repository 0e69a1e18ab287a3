#include "PictureLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ClaimedSizes.h"
#include "CutShortFile.h"
#include "DecoderMessages.h"
#include "LocalFileName.h"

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

[[noreturn]] void ThrowCannotOpen(const QString& path, const QString& reason) {
    throw PictureLoadError(QStringLiteral("Cannot open file \"%1\". %2").arg(PrintableFileName(path), reason).toStdString());
}

[[noreturn]] void ThrowDecodeFailure(const QString& path) {
    throw PictureLoadError(QStringLiteral("Loading bitmap failed (%1).").arg(PrintableFileName(path)).toStdString());
}

[[noreturn]] void ThrowTooLarge(const QString& path, const QSize& size) {
    throw PictureLoadError(QStringLiteral("Loading bitmap failed (%1): picture too large (%2 x %3)")
                               .arg(PrintableFileName(path))
                               .arg(size.width())
                               .arg(size.height())
                               .toStdString());
}

[[noreturn]] void ThrowCutShort(const QString& path) {
    throw PictureLoadError(
        QStringLiteral("Loading bitmap failed (%1): the file ends before the picture does").arg(PrintableFileName(path)).toStdString());
}

// What a file that is not a regular one is, for the message.
QString KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("It is a folder.");
    if (S_ISFIFO(mode)) return QStringLiteral("It is a named pipe, not a regular file.");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("It is a device, not a regular file.");
    if (S_ISSOCK(mode)) return QStringLiteral("It is a socket, not a regular file.");
    return QStringLiteral("It is not a regular file.");
}

// Opens `path` for reading when it is a regular file (following links). The kind is
// checked before the open, so that a named pipe or a device is never opened, and again
// on the open file, in case the name was replaced in between.
void OpenRegularFile(const QString& path, QFile& file) {
    if (path.isEmpty()) ThrowCannotOpen(path, QStringLiteral("No file name given."));
    const QByteArray name = EncodeFileName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) ThrowCannotOpen(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode)) ThrowCannotOpen(path, KindOf(info.st_mode));
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ThrowCannotOpen(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        ThrowCannotOpen(path, KindOf(info.st_mode));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ThrowCannotOpen(path, file.errorString());
    }
}

// Bytes the decoder needs for a picture of `size` in `format` at full size.
qint64 DecodedBytes(const QSize& size, QImage::Format format) {
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return qint64(size.width()) * size.height() * bits / 8;
}

}  // namespace

QSize ReducedPictureSize(const QSize& size) {
    if (size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide) return size;
    const QSize reduced = size.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio);
    return {std::max(reduced.width(), 1), std::max(reduced.height(), 1)};
}

QImage LoadPicture(const QString& path, qint64 maxPixels) {
    const DecodingOnThisThread decoding;
    QFile file;
    OpenRegularFile(path, file);

    QByteArray format = FormatFromSignature(file.peek(16));
    if (format.isEmpty()) format = FormatFromExtension(path);
    if (format.isEmpty()) ThrowDecodeFailure(path);

    // Every size the file claims is held to the budget before any pixel is decoded:
    // first those only the file's own structure tells (ClaimedSizes.h), then, once the
    // file is known to be whole, its header's as the reader reports it.
    auto checkBudget = [&](const QSize& claimed) {
        if (maxPixels > 0 && claimed.isValid() && qint64(claimed.width()) * claimed.height() > maxPixels)
            ThrowTooLarge(path, claimed);
    };
    for (const QSize& claimed : ClaimedSizes(file, format)) checkBudget(claimed);
    // Before the reader looks at the file: libtiff and libpng print what they find wrong
    // straight to standard error, even while reading the header.
    const bool checkedAfterDecoding = IsCheckedAfterDecoding(format);
    if (!checkedAfterDecoding && IsCutShort(file, format)) ThrowCutShort(path);

    QImageReader reader(&file, format);
    reader.setAllocationLimit(kDecodeAllocationLimitMiB);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    const QImage::Format decodedFormat = reader.imageFormat();
    checkBudget(size);
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        reader.setScaledSize(ReducedPictureSize(size));

    QImage image = reader.read();
    if (image.isNull()) {
        // A picture within the budget whose decoding needs more than the decoder may take
        // (16 bits a channel, say) fails for its size, not for its content.
        if (size.isValid() && DecodedBytes(size, decodedFormat) > qint64(kDecodeAllocationLimitMiB) << 20)
            ThrowTooLarge(path, size);
        ThrowDecodeFailure(path);
    }
    if (checkedAfterDecoding && IsCutShort(file, format)) ThrowCutShort(path);
    // Formats that decode at full size even when asked for less are reduced here.
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        image = image.scaled(ReducedPictureSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // RGB32 holds every pixel as 0xffRRGGBB, byte for byte what ARGB32 holds for an opaque
    // one: most readers (JPEG, 24-bit BMP and PNG) give it, and it needs no pass over the
    // pixels, which would take a tenth of a JPEG file's decoding time.
    if (image.format() == QImage::Format_RGB32)
        image.reinterpretAsFormat(QImage::Format_ARGB32);
    else
        image.convertTo(QImage::Format_ARGB32);
    if (image.isNull()) ThrowDecodeFailure(path);
    return image;
}

BitmapView ViewOfImage(QImage& image) {
    if (image.isNull()) return {};
    return {image.bits(), image.width(), image.height(), image.bytesPerLine()};
}

}  // namespace vistrel
