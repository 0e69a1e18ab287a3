#pragma once
// A camera frame turned into a frame bitmap (QImage::Format_ARGB32: B, G, R, alpha 255),
// in one pass from the frame's own format. Raw formats other than BGRx go through
// GStreamer's video converter with the options videoconvert uses, so the bitmap holds
// exactly the pixels a videoconvert element to BGRx would give (with alpha 255).

#include <gst/gst.h>
#include <gst/video/video.h>

#include <QImage>

namespace vistrel {

class FrameConverter {
public:
    FrameConverter() = default;
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    ~FrameConverter();

    // Writes `frame` into `bitmap`: W x H of the frame, upright. The bitmap is
    // reallocated only when its size or format differs (or its pixels are shared).
    // False, with the bitmap untouched, when the sample holds no readable raw frame.
    bool Convert(GstSample* frame, QImage& bitmap);

private:
    GstVideoConverter* converter_ = nullptr;  // for inInfo_ -> BGRA of the same size
    GstVideoInfo inInfo_{};
    GstVideoInfo outInfo_{};
};

}  // namespace vistrel
