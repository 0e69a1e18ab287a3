#include "CutShortFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "FileContents.h"
#include "GifLayout.h"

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

bool GifIsCutShort(QFile& file) {
    const FileContents contents(file);
    return ReadGifLayout(contents.Data(), contents.Size()).firstImageCutShort;
}

// Chunks (length, type, data, CRC) follow the signature up to IEND. libpng reads IEND's
// length and type and stops, so a file that reaches them holds the whole picture. A
// chunk type that is not four letters is damage, not a cut.
bool PngIsCutShort(QFile& file) {
    const FileContents contents(file);
    const uchar* data = contents.Data();
    const qint64 size = contents.Size();
    if (size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0) return false;
    auto isLetter = [](uchar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (qint64 at = 8; at + 8 <= size; at += 12 + qint64(qFromBigEndian<quint32>(data + at))) {
        if (!std::all_of(data + at + 4, data + at + 8, isLetter)) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return false;
    }
    return true;
}

// Classic TIFF: the header names the first directory (what the reader decodes); its
// entries 273 and 279 (strips) or 324 and 325 (tiles) list where each piece of the
// picture starts and how many bytes it has.
bool TiffIsCutShort(QFile& file) {
    const FileContents contents(file);
    const uchar* data = contents.Data();
    const quint64 size = quint64(contents.Size());
    if (size < 4 || (std::memcmp(data, "II*\0", 4) != 0 && std::memcmp(data, "MM\0*", 4) != 0)) return false;
    if (size < 8) return true;
    const bool little = data[0] == 'I';
    auto u16 = [&](quint64 at) { return little ? qFromLittleEndian<quint16>(data + at) : qFromBigEndian<quint16>(data + at); };
    auto u32 = [&](quint64 at) { return little ? qFromLittleEndian<quint32>(data + at) : qFromBigEndian<quint32>(data + at); };
    const quint64 directory = u32(4);
    if (directory + 2 > size) return true;
    const quint64 entries = u16(directory);
    if (directory + 2 + 12 * entries > size) return true;
    // Each list: where its values are (in the entry when they fit in four bytes), how many, how wide.
    struct List {
        quint64 at = 0, count = 0, width = 0;
    } offsets, counts;
    for (quint64 i = 0; i < entries; ++i) {
        const quint64 entry = directory + 2 + 12 * i;
        const quint16 tag = u16(entry), type = u16(entry + 2);
        List* list = tag == 273 || tag == 324 ? &offsets : tag == 279 || tag == 325 ? &counts : nullptr;
        if (!list) continue;
        constexpr quint16 kShort = 3, kLong = 4;
        if (type != kShort && type != kLong) return false;  // not a list this can read
        list->width = type == kShort ? 2 : 4;
        list->count = u32(entry + 4);
        list->at = list->count * list->width <= 4 ? entry + 8 : u32(entry + 8);
        if (list->at + list->count * list->width > size) return true;
    }
    auto value = [&](const List& list, quint64 i) {
        return list.width == 2 ? quint64(u16(list.at + 2 * i)) : quint64(u32(list.at + 4 * i));
    };
    for (quint64 i = 0; i < std::min(offsets.count, counts.count); ++i)
        if (value(offsets, i) + value(counts, i) > size) return true;
    return false;
}

// "RIFF", the size of what follows, "WEBP".
bool WebpIsCutShort(QFile& file) {
    if (!file.seek(0)) return false;
    const QByteArray head = file.read(12);
    if (!head.startsWith("RIFF")) return false;
    if (head.size() < 12) return true;
    if (!head.endsWith("WEBP")) return false;
    return 8 + qint64(qFromLittleEndian<quint32>(head.constData() + 4)) > file.size();
}

// A six-byte header (with the number of pictures), a 16-byte directory entry for each
// picture (its size in bytes and where it starts), then the pictures.
bool IcoIsCutShort(QFile& file) {
    if (!file.seek(0)) return false;
    const QByteArray head = file.read(6 + 16);
    // Two zero bytes, then 1 (an icon) or 2 (a cursor).
    if (!head.startsWith(QByteArray("\0\0\1\0", 4)) && !head.startsWith(QByteArray("\0\0\2\0", 4))) return false;
    if (head.size() < 6) return true;
    const qint64 count = qFromLittleEndian<quint16>(head.constData() + 4);
    if (count == 0) return false;
    if (6 + 16 * count > file.size() || head.size() < 22) return true;
    const qint64 bytes = qFromLittleEndian<quint32>(head.constData() + 6 + 8);
    const qint64 at = qFromLittleEndian<quint32>(head.constData() + 6 + 12);
    return at + bytes > file.size();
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

namespace {

bool FormatIsCutShort(QFile& file, const QByteArray& format) {
    if (format == "bmp") return BmpIsCutShort(file);
    if (format == "gif") return GifIsCutShort(file);
    if (format == "png") return PngIsCutShort(file);
    if (format == "tiff" || format == "tif") return TiffIsCutShort(file);
    if (format == "webp") return WebpIsCutShort(file);
    if (format == "ico" || format == "cur") return IcoIsCutShort(file);
    if (format != "jpeg" && format != "jpg") return false;
    const qint64 size = file.size();
    if (size < 4 || !file.seek(size - 2)) return true;
    // Nearly every JPEG file ends with its end-of-image marker; only the others are read
    // through.
    if (file.read(2) == QByteArray("\xFF\xD9", 2)) return false;
    const FileContents contents(file);
    return JpegIsCutShort(contents.Data(), contents.Size());
}

}  // namespace

bool IsCutShort(QFile& file, const QByteArray& format) {
    const qint64 position = file.pos();
    const bool cutShort = FormatIsCutShort(file, format);
    file.seek(position);
    return cutShort;
}

bool IsCheckedAfterDecoding(const QByteArray& format) {
    return format == "jpeg" || format == "jpg" || format == "bmp";
}

}  // namespace vistrel
