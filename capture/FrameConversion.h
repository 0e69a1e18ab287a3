#pragma once
// A camera frame turned into a frame bitmap (QImage::Format_ARGB32: B, G, R, alpha 255),
// in one pass from the frame's own format. The bitmap holds exactly the pixels a
// videoconvert element to BGRx would give (with alpha 255): BGRx is copied, YUY2 goes
// through Yuy2Converter (GStreamer's arithmetic, vectorised) when it proves equal for the
// frame's colorimetry, and every other raw format through GStreamer's video converter with
// the options videoconvert uses.

#include <gst/gst.h>
#include <gst/video/video.h>

#include <QImage>

#include <optional>

#include "Yuy2Conversion.h"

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
    // Picks the way to convert frames described by `info`; false when there is none.
    bool Prepare(const GstVideoInfo& info);

    std::optional<Yuy2Converter> yuy2_;        // for inInfo_, when it qualifies
    GstVideoConverter* converter_ = nullptr;  // otherwise: for inInfo_ -> BGRA of the same size
    bool prepared_ = false;                   // inInfo_ holds the format yuy2_ or converter_ is for
    GstVideoInfo inInfo_{};
};

}  // namespace vistrel
