#include "GifLayout.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace vistrel {

namespace {

// Counts the pixels an image's LZW codes stand for, without making them: each code
// stands for a string one longer than the string of the code before it was added. The
// codes are taken as Qt's reader takes them (the first after a clear code is one pixel,
// a code beyond the table repeats the previous string and one pixel more), so that the
// count is what that reader paints.
class LzwPixelCounter {
public:
    LzwPixelCounter(int minCodeSize, qint64 wanted)
        : minCodeSize_(minCodeSize), clear_(1 << minCodeSize), end_(clear_ + 1), wanted_(wanted) {
        Restart();
    }

    // Takes the next bytes of the image's data; false once no more pixels are wanted
    // (enough have come, or the end code did).
    bool Feed(const uchar* bytes, qint64 count) {
        for (qint64 i = 0; i < count; ++i) {
            bits_ |= quint32(bytes[i]) << bitCount_;
            bitCount_ += 8;
            while (bitCount_ >= codeSize_) {
                const int code = int(bits_ & ((1u << codeSize_) - 1));
                bits_ >>= codeSize_;
                bitCount_ -= codeSize_;
                if (!Take(code)) return false;
            }
        }
        return true;
    }

    qint64 Pixels() const { return pixels_; }

private:
    static constexpr int kTableSize = 4096;  // codes are at most 12 bits

    void Restart() {
        codeSize_ = minCodeSize_ + 1;
        next_ = clear_ + 2;
        first_ = true;
    }

    bool Take(int code) {
        if (code == clear_) {
            Restart();
            return true;
        }
        if (code == end_) return false;
        qint64 length = 1;
        if (first_) {
            first_ = false;
        } else {
            length = code >= next_ ? previous_ + 1 : code < clear_ ? 1 : lengths_[std::size_t(code)];
            if (next_ < kTableSize) {
                lengths_[std::size_t(next_++)] = previous_ + 1;
                if (next_ >= (1 << codeSize_) && codeSize_ < 12) ++codeSize_;
            }
        }
        previous_ = length;
        pixels_ += length;
        return pixels_ < wanted_;
    }

    const int minCodeSize_, clear_, end_;
    const qint64 wanted_;
    int codeSize_ = 0, next_ = 0;
    bool first_ = true;
    qint64 previous_ = 1, pixels_ = 0;
    quint32 bits_ = 0;
    int bitCount_ = 0;
    std::array<qint64, kTableSize> lengths_{};
};

// Bytes of a colour table whose size field (the low three bits of a flags byte) is `flags`.
qint64 ColourTableBytes(uchar flags) {
    return (flags & 0x80) ? 3 * (qint64(2) << (flags & 0x07)) : 0;
}

}  // namespace

GifLayout ReadGifLayout(const uchar* data, qint64 size) {
    GifLayout layout;
    if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) return layout;
    // Until the first image's pixels are all there.
    layout.firstImageCutShort = true;
    if (size < 10) return layout;
    layout.screen = QSize(qFromLittleEndian<quint16>(data + 6), qFromLittleEndian<quint16>(data + 8));
    if (size < 13) return layout;
    qint64 at = 13 + ColourTableBytes(data[10]);
    // Skips the sub-blocks from `at` (each a length byte and that many bytes) past the
    // empty one that ends them, handing each one's bytes to `take` until it says stop.
    auto subBlocks = [&](auto take) {
        bool taking = true;
        while (at < size) {
            const int length = data[at++];
            if (length == 0) return;
            if (taking) taking = take(data + at, std::min<qint64>(length, size - at));
            at += length;
        }
    };
    while (at < size) {
        const uchar introducer = data[at++];
        if (introducer == 0x21) {  // an extension: its label, then sub-blocks
            ++at;
            subBlocks([](const uchar*, qint64) { return false; });
        } else if (introducer == 0x2C) {  // an image: its descriptor, a colour table, then its codes
            if (at + 9 > size) break;
            const QRect place(qFromLittleEndian<quint16>(data + at), qFromLittleEndian<quint16>(data + at + 2),
                              qFromLittleEndian<quint16>(data + at + 4), qFromLittleEndian<quint16>(data + at + 6));
            const uchar flags = data[at + 8];
            at += 9 + ColourTableBytes(flags);
            layout.images.append(place);
            if (at >= size) break;
            const int minCodeSize = data[at++];
            if (layout.images.size() > 1) {
                subBlocks([](const uchar*, qint64) { return false; });
            } else if (minCodeSize > 12) {
                // Codes wider than 12 bits: no reader decodes this, so nothing is filled in.
                layout.firstImageCutShort = false;
                subBlocks([](const uchar*, qint64) { return false; });
            } else {
                const qint64 wanted = qint64(place.width()) * place.height();
                LzwPixelCounter counter(minCodeSize, wanted);
                if (wanted > 0) subBlocks([&](const uchar* bytes, qint64 count) { return counter.Feed(bytes, count); });
                else subBlocks([](const uchar*, qint64) { return false; });
                layout.firstImageCutShort = counter.Pixels() < wanted;
            }
        } else {  // the trailer, or a byte no block starts with: readers stop here
            if (layout.images.isEmpty()) layout.firstImageCutShort = false;
            break;
        }
    }
    return layout;
}

}  // namespace vistrel
