/*
 * Tests LoadPicture on real files: common formats come back as unpremultiplied ARGB32, the first
 * bytes of a file decide its format rather than the name, and unrecognised, truncated, corrupt or
 * falsely huge files throw PictureLoadError naming the path. Pictures wider than kMaxPictureSide
 * are reduced with their proportions kept, and files that cannot be opened name the path and a
 * reason. The fixture gives each test a temporary folder with helpers that save an image or raw
 * bytes there, and ErrorOf turns a thrown PictureLoadError into its message. The last test checks
 * that ViewOfImage points at the image's own pixel memory.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <zlib.h>

#include "PictureLoader.h"

using vistrel::LoadPicture;
using vistrel::PictureLoadError;

namespace {

class PictureLoaderTest : public ::testing::Test {
protected:
    // Removed with its contents when the fixture is destroyed after each test.
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Uses EXPECT rather than ASSERT, so a format that Qt cannot write is reported and the path is
    // still returned.
    QString Save(const QImage& image, const QString& name, const char* format) {
        const QString path = Path(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }
    // QFile closes the file when f leaves scope, so the bytes are on disk before LoadPicture opens
    // the returned full path.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Red is x * 20 and green is y * 30, so channels stay within 0 to 255 up to width 13 and
    // height 9. Pixel (3, 3) is rgba(60, 90, 100, 255), or alpha 53 with withAlpha.
    static QImage Pattern(int w, int h, bool withAlpha) {
        QImage img(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgba(x * 20, y * 30, 100, withAlpha ? 50 + x : 255));
        return img;
    }
    // Returns "no error" when the load succeeds. Exceptions of other types propagate and fail the
    // test.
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
QByteArray PngClaiming(quint32 w, quint32 h) {
    // QDataStream writes big-endian by default, as PNG requires for the chunk length and CRC. The
    // CRC is zlib's CRC-32 over the chunk type followed by its data.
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
    // IHDR fields in order: width, height, 8 bits per sample, PNG colour type 6 (RGBA), then zero
    // for compression, filter and interlace.
    s << w << h << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(16, '\0')) +
           chunk("IEND", {});
}

}  // namespace

TEST_F(PictureLoaderTest, LoadsCommonFormatsAsArgb32) {
    const QImage pattern = Pattern(7, 5, false);
    for (const char* format : {"png", "bmp", "tiff", "ico", "webp"}) {
        const QString path = Save(pattern, QStringLiteral("p.%1").arg(format), format);
        const QImage img = LoadPicture(path);
        // ASSERT, because the later checks read pixels that assume ARGB32.
        ASSERT_EQ(img.format(), QImage::Format_ARGB32) << format;
        EXPECT_EQ(img.size(), QSize(7, 5)) << format;
        EXPECT_EQ(qAlpha(img.pixel(3, 3)), 255) << format;
    }
    // Only the size is checked, since JPEG is lossy.
    const QImage jpeg = LoadPicture(Save(pattern, "p.jpg", "jpeg"));
    EXPECT_EQ(jpeg.size(), QSize(7, 5));
    // Qt reads GIF but does not write it: a 1 x 1 white GIF, named as something else.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00"
                         "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35);
    // Saved under a .dat name, so only the content can identify the file as GIF.
    const QImage fromGif = LoadPicture(Write("white.dat", gif));
    EXPECT_EQ(fromGif.size(), QSize(1, 1));
    EXPECT_EQ(fromGif.pixel(0, 0), qRgba(255, 255, 255, 255));
}

TEST_F(PictureLoaderTest, KeepsAlphaAndStoresItUnpremultiplied) {
    const QImage pattern = Pattern(6, 2, true);
    const QImage img = LoadPicture(Save(pattern, "alpha.png", "png"));
    for (int x = 0; x < 6; ++x) {
        // Exact equality holds only if alpha is stored without premultiplying. For x = 5, alpha is
        // 55 and red is 100.
        EXPECT_EQ(img.pixel(x, 1), pattern.pixel(x, 1)) << x;
        const uchar* bytes = img.constScanLine(1) + x * 4;  // blue, green, red, alpha
        EXPECT_EQ(bytes[3], 50 + x);
        EXPECT_EQ(bytes[2], x * 20);
    }
}

TEST_F(PictureLoaderTest, FirstBytesWinOverTheExtension) {
    // PNG content under a .jpg name must still load.
    const QString path = Save(Pattern(4, 3, false), "really-a-png.jpg", "png");
    EXPECT_EQ(LoadPicture(path).size(), QSize(4, 3));
}

TEST_F(PictureLoaderTest, UnrecognisedFilesFailWithThePath) {
    const QString text = Write("notes.txt", "hello, this is no picture\n");
    EXPECT_EQ(ErrorOf(text), "Loading bitmap failed (" + text.toStdString() + ").");
    const QString noExtension = Write("noext", "hello");
    EXPECT_EQ(ErrorOf(noExtension), "Loading bitmap failed (" + noExtension.toStdString() + ").");
    const QString empty = Write("empty.png", "");
    EXPECT_EQ(ErrorOf(empty), "Loading bitmap failed (" + empty.toStdString() + ").");
}

TEST_F(PictureLoaderTest, TruncatedAndCorruptFilesFail) {
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Pattern(64, 64, false).save(&buffer, "png");
    }
    // Only failure is required here. The message for a cut-off file is not fixed.
    const QString truncated = Write("truncated.png", png.left(png.size() / 3));
    EXPECT_NE(ErrorOf(truncated), "no error");
    QByteArray corrupt = png;
    // Alters every seventh byte from offset 40 onwards, past the 8-byte signature and the 25-byte
    // IHDR chunk, so the file is still recognised as PNG but its data is damaged.
    for (int i = 40; i < corrupt.size(); i += 7) corrupt[i] = char(corrupt[i] ^ 0x5A);
    const QString broken = Write("corrupt.png", corrupt);
    EXPECT_EQ(ErrorOf(broken), "Loading bitmap failed (" + broken.toStdString() + ").");
    // Starts with JPEG's opening bytes, followed only by filler.
    const QString fakeJpeg = Write("fake.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(100, 'x'));
    EXPECT_EQ(ErrorOf(fakeJpeg), "Loading bitmap failed (" + fakeJpeg.toStdString() + ").");
}

TEST_F(PictureLoaderTest, HugeClaimedSizeFailsWithoutAllocatingIt) {
    // 100000 x 100000 pixels at 4 bytes each would be 40 GB. The load must refuse it with the
    // usual message.
    const QString path = Write("huge.png", PngClaiming(100000, 100000));
    EXPECT_EQ(ErrorOf(path), "Loading bitmap failed (" + path.toStdString() + ").");
}

TEST_F(PictureLoaderTest, PicturesBeyondTheLargestSideAreReducedKeepingProportions) {
    QImage wide(20000, 4, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    // A 20000 x 4 picture, reduced to kMaxPictureSide wide, has its height of 4 scaled by the same
    // factor, which comes out as 3.
    const QImage img = LoadPicture(Save(wide, "wide.bmp", "bmp"));
    EXPECT_EQ(img.width(), vistrel::kMaxPictureSide);
    EXPECT_EQ(img.height(), 3);
}

TEST_F(PictureLoaderTest, FilesThatCannotBeOpenedNameFileAndReason) {
    const QString missing = Path("missing.png");
    const std::string error = ErrorOf(missing);
    // rfind(prefix, 0) == 0 tests that the message starts with the prefix. The next check requires
    // a reason after it.
    EXPECT_EQ(error.rfind("Cannot open file \"" + missing.toStdString() + "\". ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("Cannot open file \"" + missing.toStdString() + "\". ").size()) << "a reason follows";
    // A folder and an empty path both fail at the open step, not as unreadable pictures.
    EXPECT_EQ(ErrorOf(dir.path()).rfind("Cannot open file", 0), 0u);
    EXPECT_EQ(ErrorOf(QString()).rfind("Cannot open file", 0), 0u);
}

TEST_F(PictureLoaderTest, ViewWrapsTheImageWithoutCopying) {
    QImage img = Pattern(5, 3, true);
    const vistrel::BitmapView view = vistrel::ViewOfImage(img);
    // Same address as the image's bits, so the view shares the image's memory. It is valid only
    // while img is alive and unchanged.
    EXPECT_EQ(view.data, img.constBits());
    EXPECT_EQ(view.width, 5);
    EXPECT_EQ(view.height, 3);
    EXPECT_EQ(view.stride, img.bytesPerLine());
    EXPECT_EQ(view.pixel(2, 1)[vistrel::kRed], qRed(img.pixel(2, 1)));
}
