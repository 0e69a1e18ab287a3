/*
 * Scales a picture to a view size. While the half still covers the target, it halves exactly with
 * libyuv's box filter, which averages each 2×2 block. One smooth Qt scaling then covers the rest.
 */
#include "ViewScaling.h"

#include <libyuv/scale_argb.h>

namespace vistrel {

namespace {

// True when `size` halves exactly and its half still covers `target`.
bool HalvesTowards(QSize size, QSize target) {
    return size.width() % 2 == 0 && size.height() % 2 == 0 && size.width() / 2 >= target.width() &&
           size.height() / 2 >= target.height();
}

}  // namespace

QImage ScaleForView(const QImage& picture, QSize target) {
    if (picture.isNull() || target.isEmpty()) return {};
    // A deep copy, so the result never shares pixels with the caller's image.
    if (target == picture.size()) return picture.copy();
    QImage reduced;
    const QImage* current = &picture;
    while (HalvesTowards(current->size(), target)) {
        QImage half(current->size() / 2, QImage::Format_RGB32);
        if (half.isNull()) break;
        libyuv::ARGBScale(current->constBits(), int(current->bytesPerLine()), current->width(), current->height(),
                          half.bits(), int(half.bytesPerLine()), half.width(), half.height(), libyuv::kFilterBox);
        reduced = std::move(half);
        current = &reduced;
    }
    // Here current is reduced, e.g. 4000×3000 towards 1000×750 halves twice and returns the second
    // half unscaled.
    if (current->size() == target) return reduced;
    return current->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace vistrel
