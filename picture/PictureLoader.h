#pragma once
// Picture files into frame bitmaps.
//
// GIF, BMP, PNG, TIFF and JPEG files are recognised by their first bytes, any other
// file by its extension (ICO and every format of Qt's image plugins). The result is a
// QImage::Format_ARGB32 image: blue, green, red, alpha in memory, not premultiplied,
// alpha 255 where the file has none. Pictures larger than kMaxPictureSide on a side are
// reduced to fit, proportions kept, no side below 1 pixel.
//
// Only regular files are read (a symbolic link to one is fine): a named pipe, a device
// or a socket is refused before anything is read from it, so that loading never waits.
// Names are file-system bytes in the form of LocalFileName.h. What the decoders print
// while loading is kept from standard error where the program made a QuietDecoders
// (DecoderMessages.h).

#include <QImage>
#include <QString>
#include <stdexcept>

#include "Bitmap.h"

namespace vistrel {

inline constexpr int kMaxPictureSide = 16384;

// The largest picture, in pixels (width x height as its header states), that is decoded
// unless the caller allows another number.
inline constexpr qint64 kDefaultMaxPicturePixels = 100'000'000;

// The file could not be opened, or its picture could not be decoded. what() is the
// text shown to the operator.
class PictureLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the picture at `path`. Throws PictureLoadError with
//   Cannot open file "<path>". <reason>      when the file cannot be opened or is not a
//                                            regular file,
//   Loading bitmap failed (<path>): picture too large (W x H)
//                                            when its header, or any other size it claims
//                                            (ClaimedSizes.h), states more than `maxPixels`
//                                            pixels, or its decoding would need more memory
//                                            than the decoder may take,
//   Loading bitmap failed (<path>): the file ends before the picture does
//                                            when the file was cut short (CutShortFile.h:
//                                            the readers of JPEG, BMP and GIF would fill in
//                                            what is missing, the others fail),
//   Loading bitmap failed (<path>).          when its content cannot be decoded.
// `maxPixels` <= 0: no pixel budget (the decoder's memory limit still applies). <path>
// is shown as PrintableFileName gives it.
QImage LoadPicture(const QString& path, qint64 maxPixels = kDefaultMaxPicturePixels);

// The size a picture of `size` is reduced to: at most kMaxPictureSide on each side,
// proportions kept (the short side rounded down), never below 1 pixel.
QSize ReducedPictureSize(const QSize& size);

// The frame-bitmap view of an ARGB32 image (no copy). The image must stay alive and
// must not be detached while the view is used.
BitmapView ViewOfImage(QImage& image);

}  // namespace vistrel
