#include "ViewScaling.h"

#include <QSemaphore>
#include <QThreadPool>

#include <libyuv/scale_argb.h>

namespace vistrel {

namespace {

// True when `size` halves into whole pixels and its half still covers `target`.
bool HalvesTowards(QSize size, QSize target) {
    return size.width() % 2 == 0 && size.height() % 2 == 0 && size.width() / 2 >= target.width() &&
           size.height() / 2 >= target.height();
}

// Pictures with at least this many rows after halving are halved in two bands at once.
constexpr int kTwoBandRows = 256;

// `half` = `source` halved. A large picture is halved in two bands of rows, one on
// the calling thread and one on a thread of Qt's pool when one is free; each band halves
// its own pairs of rows, so the result is the same as in one piece.
void Halve(const QImage& source, QImage& half) {
    const uchar* from = source.constBits();
    uchar* to = half.bits();  // once, on this thread: every later write goes through `to`
    const qsizetype fromStride = source.bytesPerLine(), toStride = half.bytesPerLine();
    const auto band = [=](int firstRow, int rows) {
        libyuv::ARGBScale(from + 2 * firstRow * fromStride, int(fromStride), 2 * half.width(), 2 * rows,
                          to + firstRow * toStride, int(toStride), half.width(), rows, libyuv::kFilterBox);
    };
    const int rows = half.height();
    const int split = rows / 2;
    QSemaphore done;
    if (rows < kTwoBandRows || !QThreadPool::globalInstance()->tryStart([&] {
            band(split, rows - split);
            done.release();
        })) {
        band(0, rows);
        return;
    }
    band(0, split);
    done.acquire();
}

}  // namespace

QImage ScaleForView(const QImage& picture, QSize target) {
    if (picture.isNull() || target.isEmpty()) return {};
    if (target == picture.size()) return picture.copy();
    QImage reduced;
    const QImage* current = &picture;
    while (HalvesTowards(current->size(), target)) {
        QImage half(current->size() / 2, QImage::Format_RGB32);
        if (half.isNull()) break;
        Halve(*current, half);
        reduced = std::move(half);
        current = &reduced;
    }
    if (current->size() == target) return reduced;
    return current->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace vistrel
