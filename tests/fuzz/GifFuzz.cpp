// The GIF path of the picture loader: the block walk that finds a GIF's sizes and whether
// its first image is whole, then the loader itself on the same file. An input without a
// GIF signature gets one in front, so that every input takes this path. Whatever the
// file, the walk stays within it, and a picture the loader gives is whole and within the
// pixel budget by every size the file states.
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QString>

#include "FuzzTarget.h"
#include "GifLayout.h"
#include "PictureLoader.h"
#include "ScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "gif_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);  // finds Qt's image plugins

    QByteArray gif(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!gif.startsWith("GIF87a") && !gif.startsWith("GIF89a")) gif.prepend("GIF89a");
    const auto* bytes = reinterpret_cast<const uchar*>(gif.constData());
    const vistrel::GifLayout layout = vistrel::ReadGifLayout(bytes, gif.size());

    const QString path = vistrel::fuzz::WriteScratchFile(QStringLiteral("picture.gif"), bytes, std::size_t(gif.size()));
    try {
        const QImage image = vistrel::LoadPicture(path);
        FUZZ_CHECK(image.format() == QImage::Format_ARGB32);
        FUZZ_CHECK(image.width() <= vistrel::kMaxPictureSide && image.height() <= vistrel::kMaxPictureSide);
        FUZZ_CHECK(!layout.firstImageCutShort);
        auto withinBudget = [](qint64 w, qint64 h) { return w * h <= vistrel::kDefaultMaxPicturePixels; };
        FUZZ_CHECK(withinBudget(layout.screen.width(), layout.screen.height()));
        for (const QRect& r : layout.images) FUZZ_CHECK(withinBudget(r.x() + r.width(), r.y() + r.height()));
    } catch (const vistrel::PictureLoadError&) {
    }
    return 0;
}
