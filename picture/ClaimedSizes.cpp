/*
 * Lists the extra sizes a GIF, ICO or CUR file states, read from the file's whole contents; any
 * other format gives an empty list. GIF sizes come from ReadGifLayout, ICO sizes from the headers
 * of PNG pictures inside the icon.
 */
#include "ClaimedSizes.h"

#include <QtEndian>

#include <algorithm>
#include <climits>

#include "FileContents.h"
#include "GifLayout.h"

namespace vistrel {

namespace {

QList<QSize> GifSizes(QFile& file) {
    const FileContents contents(file);
    const GifLayout layout = ReadGifLayout(contents.Data(), contents.Size());
    QList<QSize> sizes;
    if (layout.screen.isValid()) sizes.append(layout.screen);
    // An image's extent is its right and bottom edge: at (10, 20) with size 100×50 it claims
    // 110×70.
    for (const QRect& image : layout.images) sizes.append(QSize(image.x() + image.width(), image.y() + image.height()));
    return sizes;
}

QList<QSize> IcoSizes(QFile& file) {
    const FileContents contents(file);
    const uchar* data = contents.Data();
    const qint64 size = contents.Size();
    QList<QSize> sizes;
    if (size < 6) return sizes;
    const int count = qFromLittleEndian<quint16>(data + 4);
    // Stops after the header's count, or at the first 16-byte directory entry that would run past
    // the file.
    for (int i = 0; i < count && 6 + 16 * qint64(i + 1) <= size; ++i) {
        const uchar* entry = data + 6 + 16 * i;
        // Bytes 12 to 15 of an entry give where its picture starts. Pictures that are not PNG, or
        // that lie too near the file's end, are skipped.
        const qint64 at = qFromLittleEndian<quint32>(entry + 12);
        // A PNG picture: the signature, then the IHDR chunk's length and type, then its
        // width and height, big-endian.
        if (at + 24 > size || QByteArray::fromRawData(reinterpret_cast<const char*>(data + at), 8) != "\x89PNG\r\n\x1a\n")
            continue;
        // Offsets 16 and 20 are past the 8-byte signature and IHDR's 4-byte length and 4-byte
        // type.
        const quint32 width = qFromBigEndian<quint32>(data + at + 16), height = qFromBigEndian<quint32>(data + at + 20);
        // Clamped so that a width or height above INT_MAX does not turn negative in QSize.
        sizes.append(QSize(int(std::min<quint32>(width, INT_MAX)), int(std::min<quint32>(height, INT_MAX))));
    }
    return sizes;
}

}  // namespace

QList<QSize> ClaimedSizes(QFile& file, const QByteArray& format) {
    if (format == "gif") return GifSizes(file);
    if (format == "ico" || format == "cur") return IcoSizes(file);
    return {};
}

}  // namespace vistrel
