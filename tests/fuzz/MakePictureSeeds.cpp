// Writes the seed files of the picture_loader and gif fuzz corpora: small pictures in
// every format the loader reads (a few hundred bytes to a few kilobytes each), whole and
// cut short, so that the fuzzers start past the headers, in the decoders.
//
//   make_picture_seeds CORPUS_FOLDER      (tests/fuzz/corpus; the build target
//                                          picture_fuzz_seeds runs it on that folder)
//
// A picture_loader input is one byte that chooses the file's extension (the order of
// PictureLoaderFuzz.cpp) followed by the file; a gif input is the file.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

#include "HandMadePictures.h"

namespace {

// Extensions in the order of PictureLoaderFuzz.cpp's list.
enum Extension : char { kPng = 0, kJpg = 1, kBmp = 2, kGif = 3, kTif = 4, kIco = 5, kWebp = 6 };

// Smooth gradients with a few dark spots, as a lens picture has: encoders keep them
// small, and their decoders take every path (not a flat fill).
QImage LensLike(int w, int h) {
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int level = 200 - (x - w / 2) * (x - w / 2) / 8 - (y - h / 2) * (y - h / 2) / 8;
            if ((x - w / 3) * (x - w / 3) + (y - h / 3) * (y - h / 3) < 6) level -= 90;
            if ((x * 7 + y * 3) % 23 == 0) level -= 40;
            level = std::clamp(level, 10, 250);
            picture.setPixel(x, y, qRgb(level, std::max(level - 8, 0), std::min(level + 5, 255)));
        }
    return picture;
}

QByteArray Encoded(const QImage& picture, const char* format, int quality = -1, bool progressive = false) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(picture)) std::fprintf(stderr, "cannot write %s: %s\n", format, qPrintable(writer.errorString()));
    return buffer.data();
}

bool Save(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    if (!corpus.mkpath("picture_loader") || !corpus.mkpath("gif")) return 1;

    using vistrel::test::GifImage;
    using vistrel::test::HandMadeGif;
    const QImage lens = LensLike(32, 24);
    const QByteArray interlaced = HandMadeGif(lens, true), plain = HandMadeGif(lens, false);
    QImage dot(4, 3, QImage::Format_Indexed8);
    dot.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(128, 128, 128)});
    dot.fill(2);
    // An animation: two images on a screen larger than either, the second interlaced.
    const QByteArray twoImages =
        HandMadeGif(QSize(12, 10), dot.colorTable(), {GifImage{{1, 1}, dot, false}, GifImage{{6, 5}, dot, true}});
    // A screen far larger than its one image: refused for its size.
    const QByteArray largeScreen = HandMadeGif(QSize(16383, 16385), dot.colorTable(), {GifImage{{0, 0}, dot, false}});
    const QByteArray tiff = vistrel::test::HandMadeTiff(lens.scaled(16, 12), false, 4);
    const QByteArray png = Encoded(lens, "png"), bmp = Encoded(lens.scaled(16, 12), "bmp");
    const QByteArray jpeg = Encoded(lens, "jpeg", 75), progressive = Encoded(lens, "jpeg", 75, true);
    const QByteArray ico = Encoded(lens.scaled(16, 16), "ico"), webp = Encoded(lens, "webp", 80);
    const QByteArray lossless = Encoded(lens.scaled(16, 12), "webp", 100);

    const struct {
        const char* name;
        Extension extension;
        QByteArray file;
    } seeds[] = {
        {"seed-png", kPng, png},
        {"seed-png-cut", kPng, png.left(png.size() * 6 / 10)},
        {"seed-jpeg", kJpg, jpeg},
        {"seed-jpeg-progressive", kJpg, progressive},
        {"seed-jpeg-cut", kJpg, jpeg.left(jpeg.size() * 6 / 10)},
        {"seed-bmp", kBmp, bmp},
        {"seed-bmp-cut", kBmp, bmp.left(bmp.size() * 6 / 10)},
        {"seed-gif-interlaced", kGif, interlaced},
        {"seed-gif-plain", kGif, plain},
        {"seed-gif-interlaced-cut", kGif, interlaced.left(interlaced.size() * 3 / 10)},
        {"seed-gif-two-images", kGif, twoImages},
        {"seed-gif-large-screen", kGif, largeScreen},
        {"seed-tiff-strips", kTif, tiff},
        {"seed-tiff-strips-cut", kTif, tiff.left(tiff.size() * 7 / 10)},
        {"seed-ico", kIco, ico},
        {"seed-ico-cut", kIco, ico.left(ico.size() * 6 / 10)},
        {"seed-webp-lossy", kWebp, webp},
        {"seed-webp-lossless", kWebp, lossless},
        {"seed-webp-cut", kWebp, webp.left(webp.size() * 6 / 10)},
    };
    bool written = true;
    for (const auto& seed : seeds) {
        written &= Save(corpus.filePath(QStringLiteral("picture_loader/%1.bin").arg(seed.name)),
                        QByteArray(1, seed.extension) + seed.file);
        if (seed.extension == kGif)
            written &= Save(corpus.filePath(QStringLiteral("gif/%1.gif").arg(QLatin1String(seed.name).mid(9))), seed.file);
    }
    return written ? 0 : 1;
}
