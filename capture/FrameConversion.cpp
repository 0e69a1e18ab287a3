#include "FrameConversion.h"

#include <cstdint>

#include "GStreamerConversion.h"

namespace vistrel {

FrameConverter::~FrameConverter() {
    if (converter_) gst_video_converter_free(converter_);
}

// The way is chosen once per input format and size: the YUY2 path runs its probe, and
// GStreamer's converter allocates its line buffers and tables.
bool FrameConverter::Prepare(const GstVideoInfo& info) {
    if (prepared_ && gst_video_info_is_equal(&inInfo_, &info)) return true;
    if (converter_) gst_video_converter_free(converter_);
    converter_ = nullptr;
    prepared_ = false;
    yuy2_ = Yuy2Converter::For(info);
    if (!yuy2_) {
        GstVideoInfo out;
        gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRA, guint(GST_VIDEO_INFO_WIDTH(&info)),
                                  guint(GST_VIDEO_INFO_HEIGHT(&info)));
        GST_VIDEO_INFO_FPS_N(&out) = GST_VIDEO_INFO_FPS_N(&info);  // the converter wants equal rates
        GST_VIDEO_INFO_FPS_D(&out) = GST_VIDEO_INFO_FPS_D(&info);
        GST_VIDEO_INFO_PAR_N(&out) = GST_VIDEO_INFO_PAR_N(&info);
        GST_VIDEO_INFO_PAR_D(&out) = GST_VIDEO_INFO_PAR_D(&info);
        converter_ = gst_video_converter_new(&info, &out, nullptr);  // videoconvert's default options
        if (converter_ == nullptr) return false;
    }
    inInfo_ = info;
    prepared_ = true;
    return true;
}

bool FrameConverter::Convert(GstSample* frame, QImage& bitmap) {
    if (frame == nullptr) return false;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(frame);
    GstCaps* caps = gst_sample_get_caps(frame);
    if (buffer == nullptr || caps == nullptr || !gst_video_info_from_caps(&info, caps)) return false;
    if (GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_ENCODED) return false;
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if (width <= 0 || height <= 0) return false;
    GstVideoFrame video;
    if (!gst_video_frame_map(&video, &info, buffer, GST_MAP_READ)) return false;

    if (bitmap.width() != width || bitmap.height() != height || bitmap.format() != QImage::Format_ARGB32)
        bitmap = QImage(width, height, QImage::Format_ARGB32);
    if (bitmap.isNull()) {
        gst_video_frame_unmap(&video);
        return false;
    }
    std::uint8_t* pixels = bitmap.bits();  // detaches a shared bitmap first
    const qsizetype stride = bitmap.bytesPerLine();

    if (GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_BGRx) {
        // Already the bitmap's byte order: the padding byte becomes alpha 255.
        const auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, 0));
        const int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, 0);
        for (int y = 0; y < height; ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(source + std::ptrdiff_t(y) * sourceStride);
            auto* out = reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(y) * stride);
            for (int x = 0; x < width; ++x) out[x] = in[x] | 0xFF000000u;
        }
        gst_video_frame_unmap(&video);
        return true;
    }

    if (!Prepare(info)) {
        gst_video_frame_unmap(&video);
        return false;
    }
    if (yuy2_) {
        yuy2_->Convert(video, pixels, stride);
        gst_video_frame_unmap(&video);
        return true;
    }

    // Into the bitmap's own memory.
    const bool mapped = ConvertIntoBgra(converter_, video, pixels, stride);
    // From YUV and gray the converter writes alpha 255; from RGB formats it may carry the
    // source's padding or alpha byte over.
    if (mapped && (GST_VIDEO_INFO_IS_RGB(&info) || GST_VIDEO_INFO_HAS_ALPHA(&info)))
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(y) * stride);
            for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
        }
    gst_video_frame_unmap(&video);
    return mapped;
}

}  // namespace vistrel
