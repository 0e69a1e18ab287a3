#pragma once
// Picture files into frame bitmaps.
//
// GIF, BMP, PNG, TIFF and JPEG files are recognised by their first bytes, any other
// file by its extension (ICO and every format of Qt's image plugins). The result is a
// QImage::Format_ARGB32 image: blue, green, red, alpha in memory, not premultiplied,
// alpha 255 where the file has none. Pictures larger than kMaxPictureSide on a side are
// reduced to fit, proportions kept.

#include <QImage>
#include <QString>
#include <stdexcept>

#include "Bitmap.h"

namespace vistrel {

inline constexpr int kMaxPictureSide = 16384;

// The file could not be opened, or its picture could not be decoded. what() is the
// text shown to the operator.
class PictureLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the picture at `path`. Throws PictureLoadError with
//   Cannot open file "<path>". <reason>      when the file cannot be opened,
//   Loading bitmap failed (<path>).          when its content cannot be decoded.
QImage LoadPicture(const QString& path);

// The frame-bitmap view of an ARGB32 image (no copy). The image must stay alive and
// must not be detached while the view is used.
BitmapView ViewOfImage(QImage& image);

}  // namespace vistrel
