#include "CutShortFile.h"

#include <QtEndian>

#include <cstring>

namespace vistrel {

namespace {

// An uncompressed BMP needs its header's pixel offset plus one padded row of bytes for
// each of its rows. Compressed ones (run-length, embedded JPEG or PNG) are not looked at.
bool BmpIsCutShort(QFile& file) {
    if (!file.seek(0)) return false;
    const QByteArray head = file.read(34);  // the file header and the info header up to its compression
    if (head.size() < 26) return false;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const quint32 pixelOffset = qFromLittleEndian<quint32>(h + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(h + 14);
    qint64 width = 0, rows = 0, bitsPerPixel = 0;
    if (infoSize == 12) {  // the oldest header: 16-bit sizes, never compressed
        width = qFromLittleEndian<quint16>(h + 18), rows = qFromLittleEndian<quint16>(h + 20);
        bitsPerPixel = qFromLittleEndian<quint16>(h + 24);
    } else if (infoSize >= 40 && head.size() == 34) {
        const quint32 compression = qFromLittleEndian<quint32>(h + 30);
        constexpr quint32 kUncompressed = 0, kBitFields = 3, kAlphaBitFields = 6;
        if (compression != kUncompressed && compression != kBitFields && compression != kAlphaBitFields) return false;
        width = qFromLittleEndian<qint32>(h + 18), rows = qFromLittleEndian<qint32>(h + 22);
        bitsPerPixel = qFromLittleEndian<quint16>(h + 28);
        if (rows < 0) rows = -rows;  // stored top row first
    } else {
        return false;
    }
    if (width <= 0 || rows <= 0 || bitsPerPixel <= 0) return false;
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    return file.size() < qint64(pixelOffset) + rowBytes * rows;
}

}  // namespace

bool JpegIsCutShort(const uchar* data, qint64 size) {
    // Markers are 0xFF and a code; all but a few carry a two-byte length. Scan data
    // (after SOS) holds no 0xFF but as 0xFF 0x00 or a restart marker, so the next other
    // marker ends it. Written here because Qt's reader only warns about the missing end,
    // and libjpeg's own marker reader is not reachable through it.
    constexpr uchar kEndOfImage = 0xD9, kStartOfScan = 0xDA;
    auto isRestart = [](uchar code) { return code >= 0xD0 && code <= 0xD7; };
    qint64 at = 2;  // past the start-of-image marker
    bool scanned = false;
    while (at + 1 < size) {
        if (data[at] != 0xFF) {  // stray bytes before a marker, which decoders pass over
            const void* mark = std::memchr(data + at, 0xFF, std::size_t(size - at));
            if (!mark) return true;
            at = static_cast<const uchar*>(mark) - data;
            continue;
        }
        const uchar code = data[at + 1];
        if (code == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        if (code == kEndOfImage) return !scanned;
        if (code == 0x01 || isRestart(code)) {  // markers without a length
            at += 2;
            continue;
        }
        if (at + 3 >= size) return true;
        const qint64 length = qint64(data[at + 2]) << 8 | data[at + 3];
        if (length < 2) return true;
        at += 2 + length;
        if (code != kStartOfScan) continue;
        scanned = true;
        // The scan's data, up to the next marker.
        for (;;) {
            if (at >= size) return true;
            const void* mark = std::memchr(data + at, 0xFF, std::size_t(size - at));
            if (!mark) return true;
            at = static_cast<const uchar*>(mark) - data;
            if (at + 1 >= size) return true;
            const uchar next = data[at + 1];
            if (next == 0x00 || isRestart(next)) {
                at += 2;
            } else if (next == 0xFF) {
                ++at;
            } else {
                break;
            }
        }
    }
    return true;
}

bool IsCutShort(QFile& file, const QByteArray& format) {
    if (format == "bmp") return BmpIsCutShort(file);
    if (format != "jpeg") return false;
    const qint64 size = file.size();
    if (size < 4 || !file.seek(size - 2)) return true;
    // Nearly every JPEG file ends with its end-of-image marker; only the others are read
    // through.
    if (file.read(2) == QByteArray("\xFF\xD9", 2)) return false;
    if (uchar* mapped = file.map(0, size)) {
        const bool cutShort = JpegIsCutShort(mapped, size);
        file.unmap(mapped);
        return cutShort;
    }
    if (!file.seek(0)) return false;
    const QByteArray bytes = file.readAll();
    return JpegIsCutShort(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}

}  // namespace vistrel
