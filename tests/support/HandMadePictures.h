#pragma once
// Picture files Qt's writers do not make, built byte by byte for tests and fuzz seeds:
// GIF (Qt reads it but writes none), interlaced or not, with a screen and frames of any
// size; and TIFF with its directory before its strips (Qt's writer puts the directory
// last, so a cut-short copy of it loses the directory rather than strips).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vistrel::test {

namespace detail {

inline void AppendLe16(QByteArray& out, quint16 v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
inline void AppendLe32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// LZW codes, least significant bit first, as GIF packs them.
class CodeWriter {
public:
    void Put(int code, int size) {
        bits_ |= quint32(code) << count_;
        count_ += size;
        while (count_ >= 8) {
            bytes_ += char(bits_ & 0xFF);
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    QByteArray Finish() {
        if (count_ > 0) bytes_ += char(bits_ & 0xFF);
        return bytes_;
    }

private:
    QByteArray bytes_;
    quint32 bits_ = 0;
    int count_ = 0;
};

// The image data of a GIF image: the minimum code size, the LZW codes of `indices` in
// sub-blocks of at most 255 bytes, and the empty block that closes them.
inline QByteArray GifImageData(const QByteArray& indices, int minCodeSize) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    CodeWriter codes;
    int size = minCodeSize + 1, next = clear + 2;
    std::unordered_map<quint32, int> table;  // prefix code << 8 | index -> code
    codes.Put(clear, size);
    if (!indices.isEmpty()) {
        int prefix = quint8(indices[0]);
        for (qsizetype i = 1; i < indices.size(); ++i) {
            const int index = quint8(indices[i]);
            const quint32 key = quint32(prefix) << 8 | quint32(index);
            if (const auto found = table.find(key); found != table.end()) {
                prefix = found->second;
                continue;
            }
            codes.Put(prefix, size);
            if (next < 4000) {  // well before the 4096-code limit: no edge cases to get right
                table.emplace(key, next++);
                if (next > (1 << size) && size < 12) ++size;
            } else {
                codes.Put(clear, size);
                table.clear();
                size = minCodeSize + 1;
                next = clear + 2;
            }
            prefix = index;
        }
        codes.Put(prefix, size);
    }
    codes.Put(end, size);
    const QByteArray packed = codes.Finish();
    QByteArray out(1, char(minCodeSize));
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += '\0';
    return out;
}

// Row order of an interlaced GIF image: every 8th row from 0, every 8th from 4, every
// 4th from 2, every 2nd from 1.
inline std::vector<int> InterlacedRows(int height) {
    std::vector<int> rows;
    for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = first; y < height; y += step) rows.push_back(y);
    return rows;
}

}  // namespace detail

// One image of a GIF: its place on the screen and its pixels (Format_Indexed8, indices
// into the file's colour table).
struct GifImage {
    QPoint at;
    QImage pixels;
    bool interlaced = false;
};

// A GIF89a file: a logical screen of `screen`, `colours` as its global colour table (2 to
// 256 entries; the table is padded to a power of two) and `images` in order.
inline QByteArray HandMadeGif(QSize screen, QList<QRgb> colours, const std::vector<GifImage>& images) {
    int tableBits = 1;
    while ((1 << tableBits) < colours.size()) ++tableBits;
    colours.resize(1 << tableBits, qRgb(0, 0, 0));
    QByteArray gif("GIF89a");
    detail::AppendLe16(gif, quint16(screen.width()));
    detail::AppendLe16(gif, quint16(screen.height()));
    gif += char(0x80 | (tableBits - 1));  // a global colour table of 2^tableBits entries
    gif += '\0';                           // background colour
    gif += '\0';                           // aspect ratio: square pixels
    for (QRgb c : colours) {
        gif += char(qRed(c));
        gif += char(qGreen(c));
        gif += char(qBlue(c));
    }
    for (const GifImage& image : images) {
        gif += ',';
        detail::AppendLe16(gif, quint16(image.at.x()));
        detail::AppendLe16(gif, quint16(image.at.y()));
        detail::AppendLe16(gif, quint16(image.pixels.width()));
        detail::AppendLe16(gif, quint16(image.pixels.height()));
        gif += char(image.interlaced ? 0x40 : 0x00);
        QByteArray indices;
        std::vector<int> rows;
        for (int y = 0; y < image.pixels.height(); ++y) rows.push_back(y);
        if (image.interlaced) rows = detail::InterlacedRows(image.pixels.height());
        for (int y : rows)
            indices.append(reinterpret_cast<const char*>(image.pixels.constScanLine(y)), image.pixels.width());
        gif += detail::GifImageData(indices, std::max(2, tableBits));
    }
    gif += ';';
    return gif;
}

// A GIF of `picture` (reduced to at most 256 colours), one image filling the screen.
inline QByteArray HandMadeGif(const QImage& picture, bool interlaced) {
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    return HandMadeGif(indexed.size(), indexed.colorTable(), {GifImage{{0, 0}, indexed, interlaced}});
}

// An uncompressed little-endian TIFF of `picture` (8-bit gray when `gray`, else 8-bit
// RGB), its directory right after the header and the pixels in strips of `rowsPerStrip`
// rows after it.
inline QByteArray HandMadeTiff(const QImage& picture, bool gray, int rowsPerStrip) {
    const int w = picture.width(), h = picture.height(), samples = gray ? 1 : 3;
    const int strips = (h + rowsPerStrip - 1) / rowsPerStrip;
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    constexpr quint16 kShort = 3, kLong = 4;
    constexpr int kEntries = 10;
    const quint32 directoryAt = 8, directorySize = 2 + kEntries * 12 + 4;
    const quint32 bitsAt = directoryAt + directorySize, offsetsAt = bitsAt + 8, countsAt = offsetsAt + 4 * strips;
    const quint32 pixelsAt = countsAt + 4 * strips;
    QByteArray pixels;
    QList<quint32> offsets, counts;
    for (int s = 0; s < strips; ++s) {
        offsets << pixelsAt + quint32(pixels.size());
        const qsizetype before = pixels.size();
        for (int y = s * rowsPerStrip; y < std::min(h, (s + 1) * rowsPerStrip); ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = picture.pixel(x, y);
                if (gray) {
                    pixels += char(qGray(c));
                } else {
                    pixels += char(qRed(c));
                    pixels += char(qGreen(c));
                    pixels += char(qBlue(c));
                }
            }
        counts << quint32(pixels.size() - before);
    }
    const Entry entries[kEntries] = {
        {256, kLong, 1, quint32(w)},                                        // width
        {257, kLong, 1, quint32(h)},                                        // length
        {258, kShort, quint32(samples), gray ? 8u : bitsAt},                // bits a sample
        {259, kShort, 1, 1},                                                // no compression
        {262, kShort, 1, gray ? 1u : 2u},                                   // black is zero / RGB
        {273, kLong, quint32(strips), strips == 1 ? offsets[0] : offsetsAt},  // strip offsets
        {277, kShort, 1, quint32(samples)},                                 // samples a pixel
        {278, kLong, 1, quint32(rowsPerStrip)},                             // rows a strip
        {279, kLong, quint32(strips), strips == 1 ? counts[0] : countsAt},    // strip byte counts
        {284, kShort, 1, 1},                                                // samples interleaved
    };
    QByteArray tiff("II*\0", 4);
    detail::AppendLe32(tiff, directoryAt);
    detail::AppendLe16(tiff, kEntries);
    for (const Entry& e : entries) {
        detail::AppendLe16(tiff, e.tag);
        detail::AppendLe16(tiff, e.type);
        detail::AppendLe32(tiff, e.count);
        detail::AppendLe32(tiff, e.value);  // a short value sits in the first two bytes: little-endian keeps it there
    }
    detail::AppendLe32(tiff, 0);  // no next directory
    for (int i = 0; i < 4; ++i) detail::AppendLe16(tiff, 8);
    for (quint32 o : offsets) detail::AppendLe32(tiff, o);
    for (quint32 c : counts) detail::AppendLe32(tiff, c);
    return tiff + pixels;
}

}  // namespace vistrel::test
