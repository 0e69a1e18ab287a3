/*
 * Tests LoadPicture and the pieces behind it: the pictures it returns, the files it refuses, and
 * the exact error text for each kind of refusal. Each fixture test writes bytes into its own
 * temporary folder through Save or Write, calls the loader, and compares ErrorOf's text, which is
 * "no error" when nothing is thrown. The builders in the anonymous namespace forge small files
 * whose headers claim sizes their data does not hold, so the pixel budget can be checked without
 * large files. ReadGifLayout, JpegIsCutShort, ReducedPictureSize and ViewOfImage are also called
 * directly on bytes, sizes or images.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <zlib.h>

#include "CutShortFile.h"
#include "GifLayout.h"
#include "HandMadePictures.h"
#include "PictureLoader.h"

using vistrel::LoadPicture;
using vistrel::PictureLoadError;

namespace {

class PictureLoaderTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder, removed with its contents when the fixture is destroyed, so
    // file names may repeat across tests.
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Returns the path even when saving failed; the EXPECT marks the test failed, and the loader
    // then meets a missing file.
    QString Save(const QImage& image, const QString& name, const char* format) {
        const QString path = Path(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Each pixel is set from its coordinates, so a wrong row or channel order shows up in a
    // comparison; with withAlpha false every alpha is 255, otherwise it is 50 + x.
    static QImage Pattern(int w, int h, bool withAlpha) {
        QImage img(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgba(x * 20, y * 30, 100, withAlpha ? 50 + x : 255));
        return img;
    }
    // A picture no encoder can shrink much, so that a cut anywhere loses picture data.
    static QImage Noisy(int w, int h) {
        // For example, the pixel at (3, 5) gets red (3·37 + 5·11) % 256 = 166, green 15 and blue 3
        // ^ 5 = 6; neighbours differ in all three channels.
        QImage noisy(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
        return noisy;
    }
    // The progressive flag reaches QImageWriter's progressive scan setting, which is how the
    // progressive JPEG cases are made.
    static QByteArray Encoded(const QImage& picture, const char* format, bool progressive = false) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setProgressiveScanWrite(progressive);
        EXPECT_TRUE(writer.write(picture)) << format;
        return buffer.data();
    }
    // The exact text the loader gives for a file that ends before its picture does, with the path
    // as passed.
    static std::string CutShortError(const QString& path) {
        return "Loading bitmap failed (" + path.toStdString() + "): the file ends before the picture does";
    }
    // Only PictureLoadError is caught: any other exception leaves the test as an error, not as a
    // mismatch.
    static std::string ErrorOf(const QString& path) {
        try {
            LoadPicture(path);
        } catch (const PictureLoadError& e) {
            return e.what();
        }
        return "no error";
    }
};

// A PNG whose header claims the given size, with no usable pixel data.
QByteArray PngClaiming(quint32 w, quint32 h, quint8 bitDepth = 8) {
    // Builds one PNG chunk: a 4-byte big-endian length (QDataStream's default byte order), the
    // type, the data, then the CRC-32 of type plus data, computed with zlib's crc32 as PNG
    // requires.
    auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << quint32(data.size());
        out += type + data;
        const QByteArray body = type + data;
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
        QByteArray c;
        QDataStream cs(&c, QIODevice::WriteOnly);
        cs << crc;
        return out + c;
    };
    QByteArray ihdr;
    QDataStream s(&ihdr, QIODevice::WriteOnly);
    // IHDR holds width, height, bit depth, colour type, compression, filter and interlace; colour
    // type 6 is RGBA in the PNG standard, so a 16-bit claim means 8 bytes a pixel.
    s << w << h << bitDepth << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(16, '\0')) +
           chunk("IEND", {});
}

// A BMP header claiming the given size (24 bits a pixel), followed by a few bytes.
QByteArray BmpClaiming(qint32 w, qint32 h) {
    QByteArray bmp;
    QDataStream s(&bmp, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // BMP rows are padded to a multiple of 4 bytes: for w = 16383, 16383 × 3 = 49149 and (49149 +
    // 3) & ~3 = 49152.
    const quint32 rowBytes = (quint32(w) * 3 + 3) & ~3u;
    // The 54 is the 14-byte file header plus the 40-byte info header; the pixel data is said to
    // start right after them.
    s << quint8('B') << quint8('M') << quint32(54 + rowBytes * quint32(h)) << quint32(0) << quint32(54);
    s << quint32(40) << w << h << quint16(1) << quint16(24) << quint32(0) << quint32(rowBytes * quint32(h))
      << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    // 4000 bytes stand for pixel data that would be 49152 × 16385 bytes at the claimed size, so
    // only the header can be trusted.
    return bmp + QByteArray(4000, '\x7f');
}

// A GIF whose screen and only image claim the given size, with a few bytes of data.
QByteArray GifClaiming(quint16 w, quint16 h) {
    QByteArray gif("GIF89a");
    // GIF stores its sizes low byte first, so each value is appended as two bytes in that order.
    auto le16 = [&](quint16 v) { gif += char(v & 0xFF); gif += char(v >> 8); };
    le16(w);
    le16(h);
    gif += QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9);  // two colours
    // The image descriptor starts here: left and top at 0, then the same width and height as the
    // screen.
    gif += ',';
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    gif += QByteArray("\x00\x02\x02\x44\x01\x00;", 7);
    return gif;
}

// A GIF whose screen claims `screen`, with one black image of `size` at `at`.
QByteArray GifScreenClaiming(QSize screen, QPoint at, QSize size) {
    QImage black(size, QImage::Format_Indexed8);
    black.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    black.fill(0);
    // The one image is not interlaced; the screen size and the image's place are written as given,
    // even when the image lies outside the screen.
    return vistrel::test::HandMadeGif(screen, black.colorTable(), {{at, black, false}});
}

// An ICO file whose one picture, 16 x 16 by its directory, is `png`.
QByteArray IcoHolding(const QByteArray& png) {
    QByteArray ico;
    QDataStream s(&ico, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // Reserved 0, type 1 for an icon, and one entry in the directory.
    s << quint16(0) << quint16(1) << quint16(1);                               // an icon file of one picture
    s << quint8(16) << quint8(16) << quint8(0) << quint8(0) << quint16(1) << quint16(32)  // 16 x 16, 32 bits
      << quint32(png.size()) << quint32(6 + 16);
    return ico + png;
}

// A real (small) JPEG whose frame header is changed to claim the given size.
QByteArray JpegClaiming(quint16 w, quint16 h) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    small.save(&buffer, "jpeg");
    // Finds the first baseline frame header; after its two marker bytes come a 2-byte length and a
    // 1-byte precision, so height sits at +5 and +6 and width at +7 and +8, each high byte first.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // Without such a header the function returns no bytes, and the test that uses it then sees an
    // empty file instead of a size claim.
    if (sof < 0) return {};
    jpeg[sof + 5] = char(h >> 8);
    jpeg[sof + 6] = char(h & 0xFF);
    jpeg[sof + 7] = char(w >> 8);
    jpeg[sof + 8] = char(w & 0xFF);
    return jpeg;
}

}  // namespace

// Each format is saved by Qt under its own extension and loaded back; the loaded picture must
// match Qt's own reading of that file after conversion to ARGB32.
TEST_F(PictureLoaderTest, LoadsCommonFormatsAsArgb32) {
    const QImage pattern = Pattern(7, 5, false);
    for (const char* format : {"png", "bmp", "tiff", "ico", "webp", "jpeg"}) {
        const QString path = Save(pattern, QStringLiteral("p.%1").arg(format), format);
        const QImage img = LoadPicture(path);
        ASSERT_EQ(img.format(), QImage::Format_ARGB32) << format;
        EXPECT_EQ(img.size(), QSize(7, 5)) << format;
        // The very pixels Qt's own conversion gives, opaque ones included.
        EXPECT_EQ(img, QImage(path).convertToFormat(QImage::Format_ARGB32)) << format;
        // The pattern is built without alpha, so every loaded pixel must be opaque, whatever the
        // format stores.
        EXPECT_EQ(qAlpha(img.pixel(3, 3)), 255) << format;
    }
    // Qt reads GIF but does not write it: a 1 x 1 white GIF, named as something else.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00"
                         "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35);
    // The ".dat" name shows that the format is found from the bytes, not from the extension.
    const QImage fromGif = LoadPicture(Write("white.dat", gif));
    EXPECT_EQ(fromGif.size(), QSize(1, 1));
    EXPECT_EQ(fromGif.pixel(0, 0), qRgba(255, 255, 255, 255));
}

// Qt's JPEG and BMP readers fill in what a cut-short file lacks; the loader refuses such
// a file instead, and still loads whole files that carry bytes after their picture.
TEST_F(PictureLoaderTest, CutShortJpegAndBmpFilesAreRefused) {
    const QImage noisy = Noisy(160, 120);
    const QByteArray jpeg = Encoded(noisy, "jpeg"), progressive = Encoded(noisy, "jpeg", true), bmp = Encoded(noisy, "bmp");
    // Makes sure chopped(2) removes exactly the end marker and chopped(1) leaves half of it.
    ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"whole.jpg", jpeg, true},
        {"junk-after.jpg", jpeg + QByteArray(300, '\0') + "trailing text", true},
        {"progressive.jpg", progressive, true},
        {"progressive-junk-after.jpg", progressive + "\xFF\xD8 a second start", true},
        {"half.jpg", jpeg.left(jpeg.size() / 2), false},
        {"no-end-marker.jpg", jpeg.chopped(2), false},
        {"last-byte-missing.jpg", jpeg.chopped(1), false},
        {"progressive-cut.jpg", progressive.left(progressive.size() * 6 / 10), false},
        {"progressive-cut-then-junk.jpg", progressive.left(progressive.size() * 6 / 10) + QByteArray(50, 'x'), false},
        {"whole.bmp", bmp, true},
        {"bytes-after.bmp", bmp + QByteArray(64, '\0'), true},
        {"half.bmp", bmp.left(bmp.size() / 2), false},
        {"last-byte-missing.bmp", bmp.chopped(1), false},
    };
    // Whole files, even with bytes after their picture, must load with no error; cut files must
    // fail with the cut-short text, not a general failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.name, c.bytes);
        if (c.whole) {
            EXPECT_EQ(ErrorOf(path), "no error");
        } else {
            EXPECT_EQ(ErrorOf(path), CutShortError(path));
        }
    }
}

// Qt's GIF reader fills in the rows a cut-short file lacks (an interlaced one with copies
// of the rows that came); the readers of PNG, TIFF, WebP and ICO fail on a cut-short
// file. Either way the loader refuses it and says why.
TEST_F(PictureLoaderTest, CutShortFilesOfTheOtherFormatsAreRefusedForThatReason) {
    // Noise keeps every format from compressing a cut away, so each truncation below really
    // removes picture data.
    const QImage noisy = Noisy(160, 120);
    const QByteArray interlaced = vistrel::test::HandMadeGif(noisy, true), gif = vistrel::test::HandMadeGif(noisy, false);
    // Its blocks all there, but its codes give only the top half of the picture.
    QByteArray tooFewPixels = vistrel::test::HandMadeGif(noisy.copy(0, 0, 160, 60), false);
    // The image descriptor follows the 13 bytes of signature and screen descriptor and the global
    // colour table, whose size is 2 << n entries of 3 bytes, n being the low three bits of the
    // packed byte at offset 10.
    const qsizetype descriptor = 13 + 3 * (2 << (tooFewPixels[10] & 0x07));  // after the colour table
    // Byte 8 is the low byte of the screen's height; 60 rows fit in one byte, so writing 120
    // doubles the claim while the codes still cover only 60 rows.
    tooFewPixels[8] = char(120);               // the screen's height
    // Offset 7 inside the descriptor, after ',' and left, top and width, is the low byte of the
    // image's height.
    tooFewPixels[descriptor + 7] = char(120);  // the image's height
    const QByteArray png = Encoded(noisy, "png"), webp = Encoded(noisy, "webp"), ico = Encoded(noisy.scaled(64, 48), "ico");
    const QByteArray tiff = vistrel::test::HandMadeTiff(noisy, false, 8), grayTiff = vistrel::test::HandMadeTiff(noisy, true, 16);
    const QByteArray qtTiff = Encoded(noisy, "tiff");  // its directory after the strips
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"interlaced.gif", interlaced, true},
        {"interlaced-without-trailer.gif", interlaced.chopped(1), true},
        {"interlaced-15-percent.gif", interlaced.left(interlaced.size() * 15 / 100), false},
        {"interlaced-90-percent.gif", interlaced.left(interlaced.size() * 9 / 10), false},
        {"plain.gif", gif, true},
        {"plain-half.gif", gif.left(gif.size() / 2), false},
        {"ends-in-colour-table.gif", gif.left(40), false},
        {"too-few-pixels.gif", tooFewPixels, false},
        {"whole.png", png, true},
        {"half.png", png.left(png.size() / 2), false},
        {"no-end-chunk.png", png.chopped(12), false},
        {"strips.tif", tiff, true},
        {"strips-80-percent.tif", tiff.left(tiff.size() * 8 / 10), false},
        {"last-strip-byte-missing.tif", tiff.chopped(1), false},
        {"gray-strips.tif", grayTiff, true},
        {"gray-strips-half.tif", grayTiff.left(grayTiff.size() / 2), false},
        {"directory-lost.tif", qtTiff.left(qtTiff.size() * 9 / 10), false},
        {"whole.webp", webp, true},
        {"cut.webp", webp.left(webp.size() * 9 / 10), false},
        {"whole.ico", ico, true},
        {"cut.ico", ico.left(ico.size() * 9 / 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.name, c.bytes);
        if (c.whole) {
            EXPECT_EQ(ErrorOf(path), "no error");
        } else {
            EXPECT_EQ(ErrorOf(path), CutShortError(path));
        }
    }
    // The whole GIFs give the very picture they were made of.
    const QImage indexed = noisy.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    EXPECT_EQ(LoadPicture(Path("interlaced.gif")), indexed.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(LoadPicture(Path("plain.gif")), indexed.convertToFormat(QImage::Format_ARGB32));
}

// ReadGifLayout reports the screen, each image's rectangle on it, and whether the first image's
// data ends early; the screen is expected even when the file is cut right after the screen
// descriptor.
TEST(GifLayout, ListsScreenAndImagesAndCountsTheFirstImagesPixels) {
    QImage block(3, 2, QImage::Format_Indexed8);
    block.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    block.fill(1);
    const QByteArray two = vistrel::test::HandMadeGif(QSize(20, 10), {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                                                      {{{1, 2}, block, true}, {{15, 8}, block, false}});
    // A graphic control extension (transparency, delay) before the first image.
    const qsizetype firstImage = 13 + 3 * 2;  // after the two-colour table
    const QByteArray withExtension = two.left(firstImage) + QByteArray("\x21\xF9\x04\x01\x0A\x00\x00\x00", 8) + two.mid(firstImage);
    // The last ',' in the file starts the second image's descriptor; ',' does not occur in the
    // bytes after it here.
    const qsizetype secondImage = withExtension.lastIndexOf(',');
    const struct {
        const char* what;
        QByteArray bytes;
        int images;
        bool firstCutShort;
    } cases[] = {
        {"two images", two, 2, false},
        {"an extension first", withExtension, 2, false},
        {"cut before the second image's data", withExtension.left(secondImage + 10), 2, false},
        {"cut inside the first image's data", withExtension.left(firstImage + 8 + 13), 1, true},
        {"cut inside the extension", withExtension.left(firstImage + 4), 0, true},
        {"cut in the screen descriptor", two.left(11), 0, true},
        {"the trailer before any image", two.left(firstImage) + ";", 0, false},
    };
    // The images list counts only descriptors read in full: a cut before the second image's data
    // still gives 2, and a cut before the first image's descriptor gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vistrel::GifLayout layout =
            vistrel::ReadGifLayout(reinterpret_cast<const uchar*>(c.bytes.constData()), c.bytes.size());
        EXPECT_EQ(layout.screen, QSize(20, 10));
        ASSERT_EQ(layout.images.size(), c.images);
        if (c.images > 0) {
            EXPECT_EQ(layout.images[0], QRect(1, 2, 3, 2));
        }
        if (c.images > 1) {
            EXPECT_EQ(layout.images[1], QRect(15, 8, 3, 2));
        }
        // A trailer met before any image ends the file properly, so it is not cut short although
        // no image was found.
        EXPECT_EQ(layout.firstImageCutShort, c.firstCutShort);
    }
}

TEST(JpegIsCutShort, FollowsMarkersAndScanData) {
    // Start, an application segment, a scan header, scan data with a stuffed 0xFF and a
    // restart marker, fill bytes and the end.
    const QByteArray start("\xFF\xD8\xFF\xE0\x00\x04\xAB\xCD", 8);
    // After the FF DA marker comes a length of 3 and one header byte; then scan data with FF 00, a
    // stuffed data byte, and FF D3, a restart marker, neither of which may end the scan.
    const QByteArray scan("\xFF\xDA\x00\x03\x01\x12\xFF\x00\x34\xFF\xD3\x56", 12);
    // The extra 0xFF before D9 is a fill byte, which must be skipped when looking for the end
    // marker.
    const QByteArray end("\xFF\xFF\xD9", 3);
    const struct {
        const char* what;
        QByteArray bytes;
        bool cutShort;
    } cases[] = {
        {"whole", start + scan + end, false},
        {"bytes after the end", start + scan + end + "\x00\x00junk\xFF", false},
        {"stray bytes before a marker", start + "\x00\x01" + scan + end, false},
        {"a second scan", start + scan + scan + end, false},
        {"no end", start + scan, true},
        {"cut inside the scan header", start + scan.left(3), true},
        {"cut after a stuffed 0xFF's first byte", start + scan.left(7), true},
        {"ends before any scan", start + end, true},
        {"cut inside a segment's length", start.left(5), true},
    };
    // A file ending before any scan counts as cut short, as does one without an end marker after
    // its last scan.
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const uchar*>(c.bytes.constData());
        EXPECT_EQ(vistrel::JpegIsCutShort(data, c.bytes.size()), c.cutShort) << c.what;
    }
}

// The loaded bytes must equal the saved values, not values multiplied by alpha: at x = 5 alpha is
// 55 and red stays 100, where premultiplying would give about 21.
TEST_F(PictureLoaderTest, KeepsAlphaAndStoresItUnpremultiplied) {
    const QImage pattern = Pattern(6, 2, true);
    const QImage img = LoadPicture(Save(pattern, "alpha.png", "png"));
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(img.pixel(x, 1), pattern.pixel(x, 1)) << x;
        const uchar* bytes = img.constScanLine(1) + x * 4;  // blue, green, red, alpha
        EXPECT_EQ(bytes[3], 50 + x);
        EXPECT_EQ(bytes[2], x * 20);
    }
}

// A PNG saved under a ".jpg" name: the loader reads it by its first bytes and gets its real size.
TEST_F(PictureLoaderTest, FirstBytesWinOverTheExtension) {
    const QString path = Save(Pattern(4, 3, false), "really-a-png.jpg", "png");
    EXPECT_EQ(LoadPicture(path).size(), QSize(4, 3));
}

// Files of no recognised format get the short message with no reason after the path, whatever
// their extension, and an empty file is treated the same.
TEST_F(PictureLoaderTest, UnrecognisedFilesFailWithThePath) {
    const QString text = Write("notes.txt", "hello, this is no picture\n");
    EXPECT_EQ(ErrorOf(text), "Loading bitmap failed (" + text.toStdString() + ").");
    const QString noExtension = Write("noext", "hello");
    EXPECT_EQ(ErrorOf(noExtension), "Loading bitmap failed (" + noExtension.toStdString() + ").");
    const QString empty = Write("empty.png", "");
    EXPECT_EQ(ErrorOf(empty), "Loading bitmap failed (" + empty.toStdString() + ").");
    // Too short to be cut: not the format its name says at all.
    for (const char* name : {"tiny.gif", "tiny.tif", "tiny.webp", "tiny.ico"}) {
        const QString tiny = Write(name, "abc");
        EXPECT_EQ(ErrorOf(tiny), "Loading bitmap failed (" + tiny.toStdString() + ").");
    }
}

TEST_F(PictureLoaderTest, TruncatedAndCorruptFilesFail) {
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Pattern(64, 64, false).save(&buffer, "png");
    }
    const QString truncated = Write("truncated.png", png.left(png.size() / 3));
    EXPECT_NE(ErrorOf(truncated), "no error");
    QByteArray corrupt = png;
    // Flipping bits every 7 bytes from offset 40 on damages the data chunks, so the loader gives
    // the plain failure, not the cut-short reason.
    for (int i = 40; i < corrupt.size(); i += 7) corrupt[i] = char(corrupt[i] ^ 0x5A);
    const QString broken = Write("corrupt.png", corrupt);
    EXPECT_EQ(ErrorOf(broken), "Loading bitmap failed (" + broken.toStdString() + ").");
    // A JPEG start with no real segments after it fails as unreadable, not as cut short.
    const QString fakeJpeg = Write("fake.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(100, 'x'));
    EXPECT_EQ(ErrorOf(fakeJpeg), "Loading bitmap failed (" + fakeJpeg.toStdString() + ").");
}

TEST_F(PictureLoaderTest, HugeClaimedSizeFailsWithoutAllocatingIt) {
    // The header alone is enough for the refusal: the file holds only a few bytes of pixel data.
    const QString path = Write("huge.png", PngClaiming(100000, 100000));
    EXPECT_EQ(ErrorOf(path), "Loading bitmap failed (" + path.toStdString() + "): picture too large (100000 x 100000)");
}

TEST_F(PictureLoaderTest, PicturesBeyondThePixelBudgetAreRefusedFromTheirHeader) {
    // A few kilobytes that claim 16383 x 16385 pixels: refused before anything is decoded.
    const struct {
        const char* name;
        QByteArray bytes;
    } claims[] = {
        {"claim.png", PngClaiming(16383, 16385)},
        {"claim.bmp", BmpClaiming(16383, 16385)},
        {"claim.jpg", JpegClaiming(16383, 16385)},
        {"claim.gif", GifClaiming(16383, 16385)},
        // Qt's reader reports the image's size, 1 x 1, and paints it on the screen's.
        {"screen-only.gif", GifScreenClaiming(QSize(16383, 16385), QPoint(0, 0), QSize(1, 1))},
        {"image-far-out.gif", GifScreenClaiming(QSize(16, 16), QPoint(16000, 16000), QSize(383, 385))},
        // Qt's reader reports the directory's 16 x 16.
        {"png-inside.ico", IcoHolding(PngClaiming(16383, 16385))},
    };
    for (const auto& c : claims) {
        SCOPED_TRACE(c.name);
        // Each forged file stays under 8 KiB, so a refusal with the claimed size proves it was
        // read from the header and not from decoded pixels.
        ASSERT_LT(c.bytes.size(), 8192);
        const QString path = Write(c.name, c.bytes);
        // The claim is 16383 × 16385 = 16384² − 1 pixels, and each format must report that size,
        // even where Qt's reader would report a smaller one.
        EXPECT_EQ(ErrorOf(path), "Loading bitmap failed (" + path.toStdString() + "): picture too large (16383 x 16385)");
    }
}

TEST_F(PictureLoaderTest, ThePixelBudgetIsTheCallersChoice) {
    const QString path = Save(Pattern(100, 40, false), "p.png", "png");
    const struct {
        qint64 maxPixels;
        bool loads;
    } cases[] = {{3999, false}, {4000, true}, {0, true}, {-1, true}, {vistrel::kDefaultMaxPicturePixels, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxPixels);
        try {
            EXPECT_EQ(LoadPicture(path, c.maxPixels).size(), QSize(100, 40));
            EXPECT_TRUE(c.loads);
        } catch (const PictureLoadError& e) {
            EXPECT_FALSE(c.loads);
            EXPECT_EQ(std::string(e.what()), "Loading bitmap failed (" + path.toStdString() + "): picture too large (100 x 40)");
        }
    }
}

TEST_F(PictureLoaderTest, SixteenBitPictureBeyondTheDecodersMemoryGivesTheSameReason) {
    // 16384 x 16384 at 16 bits a channel needs 2 GiB: more than the decoder may take,
    // also when the caller lifts the pixel budget.
    const QString path = Write("deep.png", PngClaiming(16384, 16384, 16));
    const std::string tooLarge = "Loading bitmap failed (" + path.toStdString() + "): picture too large (16384 x 16384)";
    EXPECT_EQ(ErrorOf(path), tooLarge);
    try {
        LoadPicture(path, 0);
        FAIL() << "decoded";
    } catch (const PictureLoadError& e) {
        EXPECT_EQ(std::string(e.what()), tooLarge);
    }
}

// ReducedPictureSize scales the longer side down to 16384 and never lets the shorter side reach 0:
// 2 × 40000 scales to 0.8 × 16384 and is kept at 1 × 16384.
TEST_F(PictureLoaderTest, ThinPicturesKeepAtLeastOnePixelOnTheShortSide) {
    const struct {
        const char* name;
        const char* format;
        QSize size;
        QSize reduced;
    } cases[] = {
        {"tall.jpg", "jpeg", {1, 65500}, {1, 16384}},
        {"wide.png", "png", {100000, 1}, {16384, 1}},
        {"tall.bmp", "bmp", {2, 40000}, {1, 16384}},
        {"thin.bmp", "bmp", {1, 40000}, {1, 16384}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vistrel::ReducedPictureSize(c.size), c.reduced);
        QImage picture(c.size, QImage::Format_RGB32);
        picture.fill(qRgb(90, 90, 90));
        const QImage img = LoadPicture(Save(picture, c.name, c.format));
        EXPECT_EQ(img.size(), c.reduced);
        EXPECT_EQ(img.format(), QImage::Format_ARGB32);
        // The check allows ±3 of the grey level because JPEG and scaling may shift a colour
        // slightly.
        EXPECT_NEAR(qRed(img.pixel(0, img.height() - 1)), 90, 3);
    }
}

TEST_F(PictureLoaderTest, OnlyRegularFilesAreReadAndOthersAreRefusedAtOnce) {
    const QString picture = Save(Pattern(4, 3, false), "p.png", "png");
    const QString fifo = Path("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = Path("link-to-pipe.png");
    // Links are followed: the link to the picture loads it, while the link to the pipe is refused
    // for the pipe it points to.
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString linkToPicture = Path("link.png");
    ASSERT_TRUE(QFile::link(picture, linkToPicture));
    QDir(dir.path()).mkdir("folder.png");

    EXPECT_EQ(LoadPicture(linkToPicture).size(), QSize(4, 3));
    // Nobody writes into the pipe: a loader that opened it would wait for ever.
    const struct {
        QString path;
        const char* reason;
    } refused[] = {
        {fifo, "It is a named pipe, not a regular file."},
        {linkToFifo, "It is a named pipe, not a regular file."},
        {"/dev/zero", "It is a device, not a regular file."},
        {Path("folder.png"), "It is a folder."},
    };
    // Each refusal names the file as given and what the path turned out to be, without opening it.
    for (const auto& c : refused)
        EXPECT_EQ(ErrorOf(c.path), "Cannot open file \"" + c.path.toStdString() + "\". " + c.reason);
}

TEST_F(PictureLoaderTest, PicturesBeyondTheLargestSideAreReducedKeepingProportions) {
    QImage wide(20000, 4, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    const QImage img = LoadPicture(Save(wide, "wide.bmp", "bmp"));
    // 4 × 16384 / 20000 ≈ 3.28 rows, so the height is 3 when the width is brought down to the
    // largest side.
    EXPECT_EQ(img.width(), vistrel::kMaxPictureSide);
    EXPECT_EQ(img.height(), 3);
}

TEST_F(PictureLoaderTest, FilesThatCannotBeOpenedNameFileAndReason) {
    const QString missing = Path("missing.png");
    const std::string error = ErrorOf(missing);
    // rfind with a start of 0 checks that the error begins with this prefix; the operating
    // system's reason then follows it.
    EXPECT_EQ(error.rfind("Cannot open file \"" + missing.toStdString() + "\". ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("Cannot open file \"" + missing.toStdString() + "\". ").size()) << "a reason follows";
    // A folder and an empty path both fail before reading, with the same opening words.
    EXPECT_EQ(ErrorOf(dir.path()).rfind("Cannot open file", 0), 0u);
    EXPECT_EQ(ErrorOf(QString()).rfind("Cannot open file", 0), 0u);
}

TEST_F(PictureLoaderTest, ViewWrapsTheImageWithoutCopying) {
    QImage img = Pattern(5, 3, true);
    const vistrel::BitmapView view = vistrel::ViewOfImage(img);
    // The view points at the image's own pixels, so it is valid only while img lives unchanged.
    EXPECT_EQ(view.data, img.constBits());
    EXPECT_EQ(view.width, 5);
    EXPECT_EQ(view.height, 3);
    EXPECT_EQ(view.stride, img.bytesPerLine());
    // kRed indexes a pixel's bytes; it must give the same value as qRed on the same pixel.
    EXPECT_EQ(view.pixel(2, 1)[vistrel::kRed], qRed(img.pixel(2, 1)));
}
