// The picture loader, as the program calls it for a loaded or dropped file. The first
// input byte chooses the file's extension (formats without a signature are chosen by
// it); the rest is the file. Any file gives a picture in the frame-bitmap format within
// the size limit, or the loader's own error.
#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <array>

#include "FuzzTarget.h"
#include "PictureLoader.h"
#include "ScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "picture_loader_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);  // finds Qt's image plugins

    if (size == 0) return 0;
    static const std::array<const char*, 12> extensions = {"png", "jpg", "bmp", "gif", "tif", "ico",
                                                           "webp", "pbm", "pgm", "ppm", "xpm", "tga"};
    const QString path = vistrel::fuzz::WriteScratchFile(
        QStringLiteral("picture.") + QLatin1String(extensions[data[0] % extensions.size()]), data + 1, size - 1);
    try {
        const QImage image = vistrel::LoadPicture(path);
        FUZZ_CHECK(!image.isNull());
        FUZZ_CHECK(image.format() == QImage::Format_ARGB32);
        FUZZ_CHECK(image.width() <= vistrel::kMaxPictureSide && image.height() <= vistrel::kMaxPictureSide);
    } catch (const vistrel::PictureLoadError&) {
    }
    return 0;
}
