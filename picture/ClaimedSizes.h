#pragma once
// Sizes a picture file claims besides the one Qt's reader reports for it, each of which
// the decoder may allocate a picture of: the loader holds every one of them to the pixel
// budget before decoding.
//
//   GIF   the logical screen (Qt's reader paints the first image on a picture of the
//         screen's size, but its size query gives the image's own size when the screen
//         is much larger) and the extent of each image on it (left + width, top + height);
//   ICO   the size in the header of each PNG picture in it (the directory's sizes, which
//         Qt's reader reports, are at most 256 and say nothing about the PNG's).
//
// The other formats state a single size, the one Qt's reader reports: PNG, JPEG and BMP
// their header's, TIFF its first directory's, WebP its canvas's.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSize>

namespace vistrel {

// The sizes `file` (open for reading, in `format` as the loader names it) claims besides
// the reader's. Keeps the file's read position.
QList<QSize> ClaimedSizes(QFile& file, const QByteArray& format);

}  // namespace vistrel
