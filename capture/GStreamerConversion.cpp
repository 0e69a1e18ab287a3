/*
 * Wraps caller-owned pixel memory in a temporary GstBuffer, described as BGRA with the caller's
 * stride, so that the converter writes straight into that memory.
 */
#include "GStreamerConversion.h"

namespace vistrel {

bool ConvertIntoBgra(GstVideoConverter* converter, const GstVideoFrame& source, std::uint8_t* pixels,
                     std::ptrdiff_t stride) {
    GstVideoInfo out;
    gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRA, guint(GST_VIDEO_FRAME_WIDTH(&source)),
                              guint(GST_VIDEO_FRAME_HEIGHT(&source)));
    // The caller's stride replaces the computed one, and the size follows from it. For example,
    // stride 7680 and height 1080 give 8294400 bytes.
    GST_VIDEO_INFO_PLANE_STRIDE(&out, 0) = int(stride);
    GST_VIDEO_INFO_SIZE(&out) = gsize(stride) * gsize(GST_VIDEO_FRAME_HEIGHT(&source));
    // With no free function the buffer only borrows `pixels`, so the unref below drops the wrapper
    // and never the memory.
    GstBuffer* target = gst_buffer_new_wrapped_full(GstMemoryFlags(0), pixels, GST_VIDEO_INFO_SIZE(&out), 0,
                                                    GST_VIDEO_INFO_SIZE(&out), nullptr, nullptr);
    GstVideoFrame output;
    const bool mapped = gst_video_frame_map(&output, &out, target, GST_MAP_WRITE);
    if (mapped) {
        gst_video_converter_frame(converter, &source, &output);
        gst_video_frame_unmap(&output);
    }
    gst_buffer_unref(target);
    return mapped;
}

}  // namespace vistrel
