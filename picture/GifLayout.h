#pragma once
// The layout of a GIF file, read from its blocks without decoding a pixel: the logical
// screen, the rectangle of each image, and whether the first image's data ends before
// the image does.
//
// Qt's GIF reader needs both: it paints the first image on a picture of the screen's
// size (which its size query leaves out when the screen is much larger than the image),
// and it returns a picture whose data ran out before its last row, the missing rows
// filled in. Written here because Qt's reader keeps this to itself and the loader must
// know it before decoding (the sizes) or without trusting the decoder (the pixels).

#include <QList>
#include <QRect>
#include <QSize>

namespace vistrel {

struct GifLayout {
    QSize screen;        // the logical screen as the file states it
    QList<QRect> images; // each image's place on the screen, in file order, as far as the file goes
    // Whether the file ends before the first image's last pixel, or the image's data
    // does (its codes give fewer than width x height pixels). False when the blocks end
    // before any image in another way (the trailer, or a byte no block starts with).
    bool firstImageCutShort = false;
};

// The layout of the GIF file `data` of `size` bytes (from its signature on). A file that
// ends early gives what was read up to there; one without the signature, an empty layout.
GifLayout ReadGifLayout(const uchar* data, qint64 size);

}  // namespace vistrel
