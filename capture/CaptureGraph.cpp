#include "CaptureGraph.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstring>
#include <utility>

#include "VideoSubtypes.h"

namespace vistrel {

namespace {

// The sink takes raw frames in system memory in any format: the conversion into the
// frame bitmap happens in one pass as they arrive (FrameHandOver), not in videoconvert
// followed by a copy.
constexpr const char* kSinkCaps = "video/x-raw";

// The highest frame rate a structure allows, as a fraction; 0/1 when it names none.
void HighestFrameRate(const GstStructure* s, int& num, int& den) {
    num = 0;
    den = 1;
    const GValue* value = gst_structure_get_value(s, "framerate");
    if (value == nullptr) return;
    auto consider = [&](const GValue* v) {
        if (!GST_VALUE_HOLDS_FRACTION(v)) return;
        const int n = gst_value_get_fraction_numerator(v);
        const int d = gst_value_get_fraction_denominator(v);
        if (d <= 0 || n <= 0) return;
        if (num == 0 || double(n) / d > double(num) / den) {
            num = n;
            den = d;
        }
    };
    if (GST_VALUE_HOLDS_FRACTION(value)) {
        consider(value);
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) {
        consider(gst_value_get_fraction_range_max(value));
    } else if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            consider(gst_value_list_get_value(value, i));
    }
}

bool IsJpeg(const GstStructure* s) { return gst_structure_has_name(s, "image/jpeg"); }

// Raw frames in ordinary memory that videoconvert takes, or JPEG, which jpegdec takes.
bool CanShow(const GstCaps* caps, guint index) {
    const GstStructure* s = gst_caps_get_structure(caps, index);
    GstCapsFeatures* features = gst_caps_get_features(caps, index);
    if (features != nullptr && !gst_caps_features_is_any(features) &&
        !gst_caps_features_contains(features, GST_CAPS_FEATURE_MEMORY_SYSTEM_MEMORY))
        return false;
    if (IsJpeg(s)) return true;
    if (!gst_structure_has_name(s, "video/x-raw")) return false;
    const char* format = FirstRawFormat(s);
    return format != nullptr && gst_video_format_from_string(format) != GST_VIDEO_FORMAT_UNKNOWN;
}

double BitsPerPixel(const GstStructure* s) {
    if (gst_structure_has_name(s, "video/x-raw")) {
        const char* name = FirstRawFormat(s);
        const GstVideoFormat format = name ? gst_video_format_from_string(name) : GST_VIDEO_FORMAT_UNKNOWN;
        GstVideoInfo info;
        if (format != GST_VIDEO_FORMAT_UNKNOWN && gst_video_info_set_format(&info, format, 64, 64))
            return double(GST_VIDEO_INFO_SIZE(&info)) * 8.0 / (64.0 * 64.0);
    }
    return 24.0;  // compressed formats count as 24-bit pictures
}

GstCapsPtr StructureCaps(const GstCaps* caps, guint index) {
    GstCapsPtr one(gst_caps_new_empty());
    GstCapsFeatures* features = gst_caps_get_features(caps, index);
    gst_caps_append_structure_full(one.get(), gst_structure_copy(gst_caps_get_structure(caps, index)),
                                   features ? gst_caps_features_copy(features) : nullptr);
    return one;
}

GstElement* MakeElement(const char* factory, const char* name) {
    return gst_element_factory_make(factory, name);
}

}  // namespace

CaptureGraph::~CaptureGraph() { ReleaseCaptureGraph(*this); }

int ChooseVideoFormat(const GstCaps* deviceCaps, int width, int height, std::string_view subtypeName) {
    if (deviceCaps == nullptr || gst_caps_is_any(deviceCaps)) return -1;
    const Guid wanted = NameToSubtype(subtypeName);
    int best = -1;
    double bestRate = 0.0;
    for (guint i = 0; i < gst_caps_get_size(deviceCaps); ++i) {
        const GstStructure* s = gst_caps_get_structure(deviceCaps, i);
        if (IntFieldBound(s, "width", false) != width || IntFieldBound(s, "height", false) != height) continue;
        if (!subtypeName.empty() && !(SubtypeOfStructure(s) == wanted)) continue;
        if (!CanShow(deviceCaps, i)) continue;
        int num, den;
        HighestFrameRate(s, num, den);
        const double rate = double(width) * height * BitsPerPixel(s) * num / den;
        if (rate > bestRate) {
            best = int(i);
            bestRate = rate;
        }
    }
    return best;
}

bool ApplyVideoFormat(GstDevice* device, int width, int height, const QString& subtypeName,
                      GstCapsPtr& applied) {
    applied.reset();
    if (width == 0 || height == 0) return false;
    GstCapsPtr caps(gst_device_get_caps(device));
    const int best = ChooseVideoFormat(caps.get(), width, height, subtypeName.toStdString());
    if (best < 0) return true;  // the device keeps its own format

    applied = StructureCaps(caps.get(), guint(best));
    GstStructure* s = gst_caps_get_structure(applied.get(), 0);
    gst_structure_set(s, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
    int num, den;
    HighestFrameRate(s, num, den);
    gst_structure_set(s, "framerate", GST_TYPE_FRACTION, num, den, nullptr);
    return true;
}

bool BuildCaptureGraph(CaptureGraph& graph, const TVideoDeviceEntry& deviceEntry,
                       const TVideoFormatEntry& format) {
    ReleaseCaptureGraph(graph);
    if (!EnsureGStreamer()) return false;

    GstObjectPtr<GstDevice> device = FindVideoDevice(deviceEntry.Name, deviceEntry.SameNameIndex);
    if (!device) return false;

    GstCapsPtr formatCaps;
    if (!ApplyVideoFormat(device.get(), format.Width, format.Height, format.SubtypeName, formatCaps))
        return false;
    if (!formatCaps) {
        // No structure of the wanted format: the device's own format, that is, the first
        // of its formats that the pipeline can show.
        GstCapsPtr deviceCaps(gst_device_get_caps(device.get()));
        if (!deviceCaps || gst_caps_is_any(deviceCaps.get())) return false;
        for (guint i = 0; i < gst_caps_get_size(deviceCaps.get()) && !formatCaps; ++i)
            if (CanShow(deviceCaps.get(), i)) formatCaps = StructureCaps(deviceCaps.get(), i);
        if (!formatCaps) return false;
    }
    const bool jpeg = IsJpeg(gst_caps_get_structure(formatCaps.get(), 0));

    GstObjectPtr<GstElement> pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("Camera"))));
    GstElement* source = gst_device_create_element(device.get(), "VideoCapture");
    GstElement* queue = MakeElement("queue", "NewestFrames");
    GstElement* filter = MakeElement("capsfilter", "VideoFormat");
    GstElement* decoder = jpeg ? MakeElement("jpegdec", "Decoder") : nullptr;
    GstElement* convert = MakeElement("videoconvert", "ColourConversion");
    GstElement* sink = MakeElement("appsink", "SampleGrabber");
    GstElement* chain[] = {source, queue, filter, decoder, convert, sink};
    bool complete = source && queue && filter && convert && sink && (decoder || !jpeg);
    for (GstElement* element : chain)
        if (element) gst_bin_add(GST_BIN(pipeline.get()), element);  // the pipeline owns them
    if (!complete) return false;

    // The camera keeps delivering while the converter is busy; stale frames are dropped.
    g_object_set(queue, "max-size-buffers", 2u, "max-size-bytes", 0u, "max-size-time", guint64(0),
                 "leaky", 2 /* downstream: drop the oldest */, nullptr);
    g_object_set(filter, "caps", formatCaps.get(), nullptr);
    GstCapsPtr sinkCaps(gst_caps_from_string(kSinkCaps));
    g_object_set(sink, "caps", sinkCaps.get(), "max-buffers", 1u, "drop", TRUE, "sync", FALSE,
                 "emit-signals", FALSE, "enable-last-sample", FALSE, nullptr);
    auto frames = std::make_unique<FrameHandOver>();
    GstAppSinkCallbacks callbacks{};
    callbacks.eos = [](GstAppSink*, gpointer handOver) { static_cast<FrameHandOver*>(handOver)->EndOfStream(); };
    callbacks.new_sample = [](GstAppSink* appSink, gpointer handOver) {
        if (GstSamplePtr sample{gst_app_sink_pull_sample(appSink)})
            static_cast<FrameHandOver*>(handOver)->Deliver(std::move(sample));
        return GST_FLOW_OK;
    };
    // The pipeline is stopped (its streaming threads joined) before the hand-over goes.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, frames.get(), nullptr);

    if (!gst_element_link_many(source, queue, filter, nullptr)) return false;
    if (decoder ? !gst_element_link_many(filter, decoder, convert, sink, nullptr)
                : !gst_element_link_many(filter, convert, sink, nullptr))
        return false;

    graph.Device = std::move(device);
    graph.Sink.reset(GST_ELEMENT(gst_object_ref(sink)));
    graph.Frames = std::move(frames);
    graph.Failed = false;
    graph.FailureText.clear();
    graph.FrameAtFailure = {};
    graph.Pipeline = std::move(pipeline);  // last: from here on the camera counts as running
    return true;
}

void RunCaptureGraph(CaptureGraph& graph) {
    if (graph.Pipeline) gst_element_set_state(graph.Pipeline.get(), GST_STATE_PLAYING);
}

void StopCaptureGraph(CaptureGraph& graph) {
    if (graph.Pipeline) gst_element_set_state(graph.Pipeline.get(), GST_STATE_NULL);
}

void ReleaseCaptureGraph(CaptureGraph& graph) {
    // No streaming thread may outlive the pipeline, whatever state it was left in.
    StopCaptureGraph(graph);
    graph.Pipeline.reset();
    graph.Sink.reset();
    graph.Frames.reset();
    graph.FrameAtFailure = {};
    graph.Device.reset();
}

bool HandleCaptureBus(CaptureGraph& graph) {
    if (!graph.Pipeline) return false;
    GstObjectPtr<GstBus> bus(gst_element_get_bus(graph.Pipeline.get()));
    bool failedNow = false;
    while (GstMessagePtr message{gst_bus_pop(bus.get())}) {
        if (graph.Failed) continue;  // drain what follows the failure
        switch (GST_MESSAGE_TYPE(message.get())) {
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message.get(), &error, nullptr);
            graph.FailureText = QString::fromUtf8(error ? error->message : "camera error");
            if (error) g_error_free(error);
            graph.Failed = failedNow = true;
            break;
        }
        case GST_MESSAGE_EOS:
            graph.FailureText = QStringLiteral("The camera stopped delivering pictures.");
            graph.Failed = failedNow = true;
            break;
        default:
            break;
        }
    }
    if (!failedNow) return false;
    // The frames that left the camera before it failed are still on their way through
    // the queue and the converter, followed by the end of the stream (which a failing
    // source sends after its error). They are let in, and the newest is kept; stopping
    // at once would drop them with the sink's queue.
    if (graph.Frames) {
        graph.Frames->WaitForEnd(g_get_monotonic_time() + gint64(kFailureDrainMs) * 1000);
        graph.FrameAtFailure = graph.Frames->Take();
    }
    // A failed camera is stopped so that the device is free again; the handle stays, so
    // the window keeps its state until the operator presses Stop.
    StopCaptureGraph(graph);
    return true;
}

CameraFrame TakeNewestFrame(CaptureGraph& graph) {
    if (graph.Failed) return std::exchange(graph.FrameAtFailure, CameraFrame{});
    if (!graph.Frames) return {};
    return graph.Frames->Take(std::chrono::milliseconds(kConversionWaitMs));
}

void GiveBackBitmap(CaptureGraph& graph, QImage bitmap) {
    if (graph.Frames && !graph.Failed) graph.Frames->GiveBack(std::move(bitmap));
}

}  // namespace vistrel
