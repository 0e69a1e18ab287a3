#pragma once
// Owning handles for GStreamer's reference-counted objects, so that every reference
// the capture code takes is dropped on every path.

#include <gst/gst.h>

#include <memory>

namespace vistrel {

struct GstObjectUnref {
    void operator()(gpointer object) const { if (object) gst_object_unref(object); }
};
struct GstCapsUnref {
    void operator()(GstCaps* caps) const { if (caps) gst_caps_unref(caps); }
};
struct GstSampleUnref {
    void operator()(GstSample* sample) const { if (sample) gst_sample_unref(sample); }
};
struct GstMessageUnref {
    void operator()(GstMessage* message) const { if (message) gst_message_unref(message); }
};

template <typename T>
using GstObjectPtr = std::unique_ptr<T, GstObjectUnref>;
using GstCapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;
using GstSamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;
using GstMessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;

// Initialises GStreamer once for the process (safe to call any number of times).
// False when GStreamer cannot be initialised; the camera then finds no device.
bool EnsureGStreamer();

}  // namespace vistrel
