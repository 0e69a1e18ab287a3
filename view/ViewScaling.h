#pragma once
// The picture at the size the view shows it, smoothly: a reduction averages the picture
// pixels each view pixel covers, an enlargement interpolates.
//
// Large reductions (a camera frame of 3840 x 2160 into a view of some 800 pixels) first
// halve the picture as often as it stays at least the target size, each halving the
// mean of 2 x 2 pixels (libyuv's box filter, which averages pairs of averages and so may
// round one level off; large pictures in two bands of rows at once, the second on a
// thread of Qt's pool), and leave only the last step, a factor
// below two, to Qt's smooth transformation. Qt's smooth transformation alone gives nearly
// the same picture at about twice the cost.

#include <QImage>
#include <QSize>

namespace vistrel {

// `picture` (QImage::Format_RGB32) scaled to `target`, as QImage::Format_RGB32.
QImage ScaleForView(const QImage& picture, QSize target);

}  // namespace vistrel
