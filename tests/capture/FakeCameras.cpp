/*
 * Fakes capture hardware inside GStreamer. A process-wide camera list (`Config`), guarded by
 * `configLock`, feeds a device provider. Each device creates a live source element that paints a
 * test picture and paces it at the negotiated rate. `SetFakeCameras` compares the new list with
 * the old one: it pushes removals and additions to every started provider, and records unplug keys
 * that running sources check before each frame. Devices carry a full config id so they can be
 * found again for removal. Either register once in-process with `RegisterFakeCameras`, or load the
 * plugin library through `RegisterFakeCameraFeatures`.
 */
#include "FakeCameras.h"

#include <gst/base/gstpushsrc.h>
#include <gst/video/video.h>

#include <algorithm>
#include <mutex>

namespace vistrel::testing {

namespace {

// Guards `Config`, `StartedProviders` and `UnpluggedKeys`. Every access to them in this file takes
// it, including `Unplugged`, which the streaming thread calls once per frame.
std::mutex configLock;
// Filled with the default cameras on first use, so a probe before any `SetFakeCameras` call lists
// those four.
std::vector<FakeCamera>& Config() {
    static std::vector<FakeCamera> cameras = DefaultFakeCameras();
    return cameras;
}

}  // namespace

// The Lens Station's node, bus path and serial are empty, so `fake_device_new` gives it no
// "device.path", "device.bus_path" or "device.serial" property.
std::vector<FakeCamera> DefaultFakeCameras() {
    const std::string allFormats =
        "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)30/1; "
        "image/jpeg, width=(int)1920, height=(int)1080, framerate=(fraction)30/1; "
        "video/x-raw, format=(string)NV12, width=(int)1280, height=(int)720, framerate=(fraction)30/1; "
        "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au, width=(int)1920, "
        "height=(int)1080, framerate=(fraction)30/1; "
        "video/x-raw, format=(string)YUY2, width=(int)[ 160, 1280 ], height=(int)[ 120, 720 ], "
        "framerate=(fraction)30/1; "
        "video/x-raw, format=(string)BGRx, width=(int)320, height=(int)240, framerate=(fraction)30/1";
    const std::string stationFormats =
        "image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction)30/1; "
        "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction){ 30/1, 15/1 }";
    return {
        {"USB Camera", allFormats, 0x2040C0, -1, "/dev/vistrel-fake/video0", "usb-fake-1", ""},
        {"USB Camera", allFormats, 0x20A040, -1, "/dev/vistrel-fake/video1", "usb-fake-2", ""},
        {"USB Camera", allFormats, 0xC04020, -1, "/dev/vistrel-fake/video2", "usb-fake-3", ""},
        {"Lens Station", stationFormats, 0x808080, -1, "", "", ""},
    };
}

}  // namespace vistrel::testing

namespace {
// Providers that a device monitor started, which report plugging as it happens.
std::vector<GstDeviceProvider*>& StartedProviders() {
    // Each provider is added in `fake_provider_start` and removed in `fake_provider_stop`.
    static std::vector<GstDeviceProvider*> providers;
    return providers;
}
// Keys of cameras unplugged while their source may still run.
std::vector<std::string>& UnpluggedKeys() {
    // Keys are added when cameras leave the list and erased when an equal camera comes back. The
    // list is never cleared otherwise.
    static std::vector<std::string> keys;
    return keys;
}
}  // namespace

static GstDevice* fake_device_new(const vistrel::testing::FakeCamera& camera);
static bool fake_device_is(GstDevice* device, const vistrel::testing::FakeCamera& camera);

namespace vistrel::testing {

// The key that tells a camera's running source that it was unplugged.
static std::string UnplugKey(const FakeCamera& camera) {
    // Joins name, node, bus path, serial and colour (in decimal) with "|". Empty fields leave
    // adjacent bars. Caps and fail count are left out, so changing only those keeps the same key.
    return camera.Name + "|" + camera.DeviceNode + "|" + camera.BusPath + "|" + camera.Serial + "|" +
           std::to_string(camera.Colour);
}

// Matching uses the full `operator==`, one entry at a time, so duplicates pair one to one. With an
// old list of [A, B] and a new one of [B, C], `removed` ends as [A] and `added` as [C].
void SetFakeCameras(std::vector<FakeCamera> cameras) {
    std::lock_guard lock(configLock);
    std::vector<FakeCamera> removed = Config();
    std::vector<FakeCamera> added;
    for (const FakeCamera& camera : cameras) {
        auto kept = std::find(removed.begin(), removed.end(), camera);
        if (kept != removed.end())
            removed.erase(kept);
        else
            added.push_back(camera);
    }
    auto& unplugged = UnpluggedKeys();
    for (const FakeCamera& camera : removed) unplugged.push_back(UnplugKey(camera));
    // An added camera erases one equal key, so plugging a camera back in lets a source that is
    // still running with that key deliver frames again.
    for (const FakeCamera& camera : added)
        if (auto key = std::find(unplugged.begin(), unplugged.end(), UnplugKey(camera)); key != unplugged.end())
            unplugged.erase(key);
    // A started provider keeps its devices in the order they were added. So that the
    // monitor's order stays the configured one, every camera from the first difference
    // on is removed and added again, in order (cameras that stay report a removal
    // followed at once by their addition).
    const std::vector<FakeCamera>& before = Config();
    // The length of the unchanged prefix. With an old list of [A, B, C] and a new one of [A, C],
    // `same` is 1: each started provider removes B and C, then adds C.
    std::size_t same = 0;
    while (same < before.size() && same < cameras.size() && before[same] == cameras[same]) ++same;
    for (GstDeviceProvider* provider : StartedProviders()) {
        for (std::size_t i = same; i < before.size(); ++i) {
            // The provider's list is fetched again for each camera because the previous removal
            // changed it. The list holds references, which `g_list_free_full` drops.
            GList* devices = gst_device_provider_get_devices(provider);
            for (GList* item = devices; item != nullptr; item = item->next)
                if (fake_device_is(GST_DEVICE(item->data), before[i])) {
                    // `break` removes only one matching device, so equal duplicate cameras go one
                    // per listed entry.
                    gst_device_provider_device_remove(provider, GST_DEVICE(item->data));
                    break;
                }
            g_list_free_full(devices, gst_object_unref);
        }
        for (std::size_t i = same; i < cameras.size(); ++i)
            gst_device_provider_device_add(provider, fake_device_new(cameras[i]));
    }
    // `before` refers to `Config()`, so the list may only be replaced after both loops have
    // finished with it.
    Config() = std::move(cameras);
}

// Extends the unplug key with caps and fail count, so it covers every `FakeCamera` field.
// `fake_device_is` compares devices against cameras by this id.
static std::string ConfigId(const FakeCamera& camera) {
    return UnplugKey(camera) + "|" + camera.Caps + "|" + std::to_string(camera.FailAfterFrames);
}

// Takes `configLock` because `SetFakeCameras` can change the keys while a source is streaming.
static bool Unplugged(const std::string& key) {
    std::lock_guard lock(configLock);
    return std::find(UnpluggedKeys().begin(), UnpluggedKeys().end(), key) != UnpluggedKeys().end();
}

// For 640x480: band rows max(8, 12) = 12, spot at (213, 240), radius max(4, 8) = 8. For 320x240:
// band rows max(8, 6) = 8, radius max(4, 4) = 4. The minimums keep both marks visible on small
// frames.
FakePictureLayout FakePictureLayoutFor(int width, int height) {
    FakePictureLayout layout;
    layout.BandRows = std::max(8, height / 40);
    layout.SpotX = width / 3;
    layout.SpotY = height / 2;
    layout.SpotRadius = std::max(4, std::min(width, height) / 60);
    return layout;
}

// Rows are addressed by `stride`, so any padding bytes after `width * 4` are left untouched. The
// band wins over the spot. The spot test is inclusive, so pixels exactly on the radius are dark.
void PaintFakePicture(std::uint8_t* bgra, int width, int height, std::ptrdiff_t stride,
                      std::uint32_t colour) {
    const FakePictureLayout layout = FakePictureLayoutFor(width, height);
    // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. Higher bits are
    // dropped by the casts.
    const std::uint8_t r = std::uint8_t(colour >> 16), g = std::uint8_t(colour >> 8), b = std::uint8_t(colour);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bgra + y * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const int dx = x - layout.SpotX, dy = y - layout.SpotY;
            if (y < layout.BandRows) {
                p[0] = p[1] = p[2] = 255;
            } else if (dx * dx + dy * dy <= layout.SpotRadius * layout.SpotRadius) {
                p[0] = p[1] = p[2] = kFakeSpotLevel;
            } else {
                // Stored in memory order B, G, R, A, matching GStreamer's BGRx.
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
            p[3] = 255;
        }
    }
}

}  // namespace vistrel::testing

// ---------------------------------------------------------------------------------
// The source element.

using vistrel::testing::PaintFakePicture;

G_BEGIN_DECLS

struct VistrelFakeCamSrc {
    // Copied from the device's properties when `fake_device_create_element` builds the element.
    GstPushSrc parent;
    // The first four fields are property values: `colour`, `failAfter`, `deviceCaps` and
    // `unplugKey`.
    guint colour;
    gint failAfter;
    gchar* unplugKey;
    GstCaps* deviceCaps;
    GstBuffer* frame;          // the picture in the negotiated format
    GstClockTime duration;     // one frame at the negotiated rate
    GstClockTime nextTime;     // running time of the next frame
    guint64 frames;
    // The clock wait in progress, or null. Written and cleared under the object lock so that
    // `fake_src_unlock` can unschedule it from another thread.
    GstClockID wait;
    // Set by `unlock` and cleared by `unlock_stop`. `create` checks it under the same lock before
    // starting a wait, so an unlock that lands just before the wait is not lost.
    gboolean flushing;
};
struct VistrelFakeCamSrcClass {
    GstPushSrcClass parent;
};

GType vistrel_fake_cam_src_get_type(void);
G_DEFINE_TYPE(VistrelFakeCamSrc, vistrel_fake_cam_src, GST_TYPE_PUSH_SRC)

G_END_DECLS

#define FAKE_SRC(obj) (reinterpret_cast<VistrelFakeCamSrc*>(obj))

enum { PROP_0, PROP_COLOUR, PROP_FAIL_AFTER, PROP_DEVICE_CAPS, PROP_UNPLUG_KEY };

// Any caps at the template: the actual formats come from `device-caps` through
// `fake_src_get_caps`.
static GstStaticPadTemplate fakeSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

static void fake_src_set_property(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    VistrelFakeCamSrc* self = FAKE_SRC(object);
    switch (id) {
    case PROP_COLOUR: self->colour = g_value_get_uint(value); break;
    case PROP_FAIL_AFTER: self->failAfter = g_value_get_int(value); break;
    case PROP_DEVICE_CAPS:
        // `gst_caps_replace` takes its own reference and drops the old caps. A null value clears
        // them.
        gst_caps_replace(&self->deviceCaps, static_cast<GstCaps*>(g_value_get_boxed(value)));
        break;
    case PROP_UNPLUG_KEY:
        g_free(self->unplugKey);
        self->unplugKey = g_value_dup_string(value);
        break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec); break;
    }
}

static void fake_src_get_property(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    VistrelFakeCamSrc* self = FAKE_SRC(object);
    switch (id) {
    case PROP_COLOUR: g_value_set_uint(value, self->colour); break;
    case PROP_FAIL_AFTER: g_value_set_int(value, self->failAfter); break;
    case PROP_DEVICE_CAPS: g_value_set_boxed(value, self->deviceCaps); break;
    case PROP_UNPLUG_KEY: g_value_set_string(value, self->unplugKey); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec); break;
    }
}

static void fake_src_finalize(GObject* object) {
    VistrelFakeCamSrc* self = FAKE_SRC(object);
    gst_caps_replace(&self->deviceCaps, nullptr);
    gst_buffer_replace(&self->frame, nullptr);
    g_free(self->unplugKey);
    G_OBJECT_CLASS(vistrel_fake_cam_src_parent_class)->finalize(object);
}

// Without `device-caps` the source offers any caps. With a filter, `INTERSECT_FIRST` keeps the
// filter's order of preference.
static GstCaps* fake_src_get_caps(GstBaseSrc* src, GstCaps* filter) {
    VistrelFakeCamSrc* self = FAKE_SRC(src);
    GstCaps* caps;
    GST_OBJECT_LOCK(self);
    caps = self->deviceCaps ? gst_caps_ref(self->deviceCaps) : gst_caps_new_any();
    GST_OBJECT_UNLOCK(self);
    if (filter) {
        GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = both;
    }
    return caps;
}

// The BGRx picture of the given size, as a sample.
static GstSample* fake_picture_sample(guint colour, int width, int height) {
    GstVideoInfo info;
    // The buffer size and row stride come from GstVideoInfo, which `PaintFakePicture` then
    // follows.
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_BGRx, guint(width), guint(height));
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    PaintFakePicture(map.data, width, height, GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), colour);
    gst_buffer_unmap(buffer, &map);
    GstCaps* caps = gst_video_info_to_caps(&info);
    GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    gst_caps_unref(caps);
    gst_buffer_unref(buffer);
    return sample;
}

// Paints BGRx at the output size, then converts to the negotiated raw format (for example YUY2 or
// NV12) into a buffer sized for that format.
static GstBuffer* fake_raw_frame(guint colour, const GstVideoInfo* out) {
    GstSample* picture = fake_picture_sample(colour, GST_VIDEO_INFO_WIDTH(out), GST_VIDEO_INFO_HEIGHT(out));
    GstVideoInfo in;
    gst_video_info_from_caps(&in, gst_sample_get_caps(picture));
    GST_VIDEO_INFO_FPS_N(&in) = GST_VIDEO_INFO_FPS_N(out);  // the converter wants equal rates
    GST_VIDEO_INFO_FPS_D(&in) = GST_VIDEO_INFO_FPS_D(out);
    GstBuffer* result = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(out), nullptr);
    GstVideoFrame inFrame, outFrame;
    gst_video_frame_map(&inFrame, &in, gst_sample_get_buffer(picture), GST_MAP_READ);
    gst_video_frame_map(&outFrame, out, result, GST_MAP_WRITE);
    GstVideoConverter* converter = gst_video_converter_new(&in, const_cast<GstVideoInfo*>(out), nullptr);
    gst_video_converter_frame(converter, &inFrame, &outFrame);
    gst_video_converter_free(converter);
    gst_video_frame_unmap(&outFrame);
    gst_video_frame_unmap(&inFrame);
    gst_sample_unref(picture);
    return result;
}

static GstBuffer* fake_jpeg_frame(guint colour, int width, int height) {
    GstSample* picture = fake_picture_sample(colour, width, height);
    GstCaps* jpeg = gst_caps_new_simple("image/jpeg", "width", G_TYPE_INT, width, "height", G_TYPE_INT,
                                        height, nullptr);
    GError* error = nullptr;
    // Encoding goes through GStreamer's sample conversion and waits up to 10 seconds. The error
    // text is discarded; a null result makes negotiation fail.
    GstSample* encoded = gst_video_convert_sample(picture, jpeg, 10 * GST_SECOND, &error);
    gst_caps_unref(jpeg);
    gst_sample_unref(picture);
    if (error) g_error_free(error);
    if (encoded == nullptr) return nullptr;
    // Keeps its own reference so the buffer outlives the sample released just below.
    GstBuffer* buffer = gst_buffer_ref(gst_sample_get_buffer(encoded));
    gst_sample_unref(encoded);
    return buffer;
}

// Only the first caps structure is read. A missing or non-positive framerate becomes 30/1, while a
// missing width or height refuses the caps. The picture is built once here and copied for every
// frame.
static gboolean fake_src_set_caps(GstBaseSrc* src, GstCaps* caps) {
    VistrelFakeCamSrc* self = FAKE_SRC(src);
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    int width = 0, height = 0, num = 30, den = 1;
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
    if (!gst_structure_get_fraction(s, "framerate", &num, &den) || num <= 0 || den <= 0) {
        num = 30;
        den = 1;
    }
    if (width <= 0 || height <= 0) return FALSE;

    GstBuffer* frame = nullptr;
    if (gst_structure_has_name(s, "video/x-raw")) {
        GstVideoInfo info;
        if (!gst_video_info_from_caps(&info, caps)) return FALSE;
        frame = fake_raw_frame(self->colour, &info);
    } else if (gst_structure_has_name(s, "image/jpeg")) {
        frame = fake_jpeg_frame(self->colour, width, height);
    }
    if (frame == nullptr) return FALSE;  // e.g. H.264: this camera cannot encode it
    gst_buffer_replace(&self->frame, frame);
    gst_buffer_unref(frame);
    // GST_SECOND * den / num, rounded down. 30/1 gives 33333333 ns and 15/1 gives 66666666 ns.
    self->duration = gst_util_uint64_scale_int(GST_SECOND, den, num);
    return TRUE;
}

// Frame count and timestamps restart on each start, so `fail-after` counts frames since the last
// start.
static gboolean fake_src_start(GstBaseSrc* src) {
    VistrelFakeCamSrc* self = FAKE_SRC(src);
    self->frames = 0;
    self->nextTime = 0;
    return TRUE;
}

// Without a frame, `create` returns NOT_NEGOTIATED until `set_caps` runs again.
static gboolean fake_src_stop(GstBaseSrc* src) {
    gst_buffer_replace(&FAKE_SRC(src)->frame, nullptr);
    return TRUE;
}

// Setting `flushing` covers a wait that has not begun yet. Unscheduling covers one in progress.
// Both happen under the lock that `create` holds while it starts a wait.
static gboolean fake_src_unlock(GstBaseSrc* src) {
    VistrelFakeCamSrc* self = FAKE_SRC(src);
    GST_OBJECT_LOCK(self);
    self->flushing = TRUE;
    if (self->wait) gst_clock_id_unschedule(self->wait);
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

static gboolean fake_src_unlock_stop(GstBaseSrc* src) {
    VistrelFakeCamSrc* self = FAKE_SRC(src);
    GST_OBJECT_LOCK(self);
    self->flushing = FALSE;
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

static GstFlowReturn fake_src_create(GstPushSrc* src, GstBuffer** out) {
    VistrelFakeCamSrc* self = FAKE_SRC(src);
    if (self->frame == nullptr) return GST_FLOW_NOT_NEGOTIATED;
    // With `fail-after` 3, calls 1 to 3 deliver frames 0 to 2 and the fourth posts the error. With
    // 0, the first call fails.
    if ((self->failAfter >= 0 && self->frames >= guint64(self->failAfter)) ||
        (self->unplugKey != nullptr && vistrel::testing::Unplugged(self->unplugKey))) {
        GST_ELEMENT_ERROR(self, RESOURCE, READ, ("The camera was unplugged."), (nullptr));
        return GST_FLOW_ERROR;
    }

    // Live pacing: wait on the pipeline clock for the next frame's running time.
    GstClock* clock = gst_element_get_clock(GST_ELEMENT(self));
    // Without a clock the frame is sent at once, with no pacing.
    if (clock != nullptr) {
        const GstClockTime base = gst_element_get_base_time(GST_ELEMENT(self));
        const GstClockTime now = gst_clock_get_time(clock) - base;
        // More than one frame late jumps straight to now instead of sending a burst. With a
        // duration of 33 ms, `nextTime` at 100 ms and now at 200 ms, `nextTime` becomes 200 ms.
        if (self->nextTime + self->duration < now) self->nextTime = now;  // fell behind: skip
        GST_OBJECT_LOCK(self);
        if (self->flushing) {
            GST_OBJECT_UNLOCK(self);
            gst_object_unref(clock);
            return GST_FLOW_FLUSHING;
        }
        // An absolute clock time: base time plus the frame's running time.
        self->wait = gst_clock_new_single_shot_id(clock, base + self->nextTime);
        GST_OBJECT_UNLOCK(self);
        const GstClockReturn waited = gst_clock_id_wait(self->wait, nullptr);
        GST_OBJECT_LOCK(self);
        gst_clock_id_unref(self->wait);
        self->wait = nullptr;
        GST_OBJECT_UNLOCK(self);
        gst_object_unref(clock);
        // UNSCHEDULED comes only from `fake_src_unlock`. OK and EARLY both go on to deliver.
        if (waited == GST_CLOCK_UNSCHEDULED) return GST_FLOW_FLUSHING;
    }

    GstBuffer* buffer = gst_buffer_copy(self->frame);  // shares the picture's memory
    // Timestamps are running times, one duration apart. The offset is the frame index since start.
    GST_BUFFER_PTS(buffer) = self->nextTime;
    GST_BUFFER_DURATION(buffer) = self->duration;
    GST_BUFFER_OFFSET(buffer) = self->frames;
    self->nextTime += self->duration;
    ++self->frames;
    *out = buffer;
    return GST_FLOW_OK;
}

// Installs the four properties, the pad template, the metadata and the base-source and push-source
// callbacks. `colour` ranges from 0 to 0xFFFFFF; `fail-after` ranges from -1 to G_MAXINT, with -1
// meaning never.
static void vistrel_fake_cam_src_class_init(VistrelFakeCamSrcClass* klass) {
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = fake_src_set_property;
    object->get_property = fake_src_get_property;
    object->finalize = fake_src_finalize;
    g_object_class_install_property(
        object, PROP_COLOUR,
        g_param_spec_uint("colour", "Colour", "Background colour 0xRRGGBB", 0, 0xFFFFFF, 0x808080,
                          GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        object, PROP_FAIL_AFTER,
        g_param_spec_int("fail-after", "Fail after", "Frames before an error (-1 never)", -1, G_MAXINT, -1,
                         GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        object, PROP_DEVICE_CAPS,
        g_param_spec_boxed("device-caps", "Device caps", "The formats the camera offers", GST_TYPE_CAPS,
                           GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        object, PROP_UNPLUG_KEY,
        g_param_spec_string("unplug-key", "Unplug key", "Which camera this is, for unplugging", nullptr,
                            GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));

    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &fakeSrcTemplate);
    gst_element_class_set_static_metadata(element, "Vistrel fake camera", "Source/Video",
                                          "A camera picture for tests", "Vistrel");

    GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
    base->get_caps = fake_src_get_caps;
    base->set_caps = fake_src_set_caps;
    base->start = fake_src_start;
    base->stop = fake_src_stop;
    base->unlock = fake_src_unlock;
    base->unlock_stop = fake_src_unlock_stop;
    GST_PUSH_SRC_CLASS(klass)->create = fake_src_create;
}

static void vistrel_fake_cam_src_init(VistrelFakeCamSrc* self) {
    self->colour = 0x808080;
    self->failAfter = -1;
    // A live source in TIME format, so timestamps are running times as `create` assigns them.
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}

// ---------------------------------------------------------------------------------
// The device and the provider.

G_BEGIN_DECLS

struct VistrelFakeDevice {
    GstDevice parent;
    guint colour;
    gint failAfter;
    // The key handed to the source as `unplug-key`, so the source can check `UnpluggedKeys`.
    gchar* unplugKey;
    // The `ConfigId` of the camera this device came from. `fake_device_is` compares against it.
    gchar* configId;
};
struct VistrelFakeDeviceClass {
    GstDeviceClass parent;
};
GType vistrel_fake_device_get_type(void);
G_DEFINE_TYPE(VistrelFakeDevice, vistrel_fake_device, GST_TYPE_DEVICE)

struct VistrelFakeCameraProvider {
    GstDeviceProvider parent;
};
struct VistrelFakeCameraProviderClass {
    GstDeviceProviderClass parent;
};
GType vistrel_fake_camera_provider_get_type(void);
G_DEFINE_TYPE(VistrelFakeCameraProvider, vistrel_fake_camera_provider, GST_TYPE_DEVICE_PROVIDER)

G_END_DECLS

static GstElement* fake_device_create_element(GstDevice* device, const gchar* name) {
    // Returns null when "vistrelfakecamsrc" is not registered. The element gets the device's caps
    // as `device-caps`, so it offers exactly the formats the device lists.
    auto* self = reinterpret_cast<VistrelFakeDevice*>(device);
    GstElement* element = gst_element_factory_make("vistrelfakecamsrc", name);
    if (element == nullptr) return nullptr;
    GstCaps* caps = gst_device_get_caps(device);
    g_object_set(element, "colour", self->colour, "fail-after", self->failAfter, "device-caps", caps, "unplug-key",
                 self->unplugKey, nullptr);
    gst_caps_unref(caps);
    return element;
}

static void fake_device_finalize(GObject* object) {
    auto* self = reinterpret_cast<VistrelFakeDevice*>(object);
    g_free(self->unplugKey);
    g_free(self->configId);
    G_OBJECT_CLASS(vistrel_fake_device_parent_class)->finalize(object);
}

static void vistrel_fake_device_class_init(VistrelFakeDeviceClass* klass) {
    GST_DEVICE_CLASS(klass)->create_element = fake_device_create_element;
    G_OBJECT_CLASS(klass)->finalize = fake_device_finalize;
}
static void vistrel_fake_device_init(VistrelFakeDevice*) {}

// The caps string is parsed as given. Colour is always set as a property; path, bus path and
// serial are set only when they are non-empty. Both identifying strings are computed once here.
static GstDevice* fake_device_new(const vistrel::testing::FakeCamera& camera) {
    GstCaps* caps = gst_caps_from_string(camera.Caps.c_str());
    GstStructure* properties = gst_structure_new("vistrel-fake-camera", "vistrel.colour", G_TYPE_UINT,
                                                 guint(camera.Colour), nullptr);
    if (!camera.DeviceNode.empty())
        gst_structure_set(properties, "device.path", G_TYPE_STRING, camera.DeviceNode.c_str(), nullptr);
    if (!camera.BusPath.empty())
        gst_structure_set(properties, "device.bus_path", G_TYPE_STRING, camera.BusPath.c_str(), nullptr);
    if (!camera.Serial.empty())
        gst_structure_set(properties, "device.serial", G_TYPE_STRING, camera.Serial.c_str(), nullptr);
    auto* device = static_cast<VistrelFakeDevice*>(
        g_object_new(vistrel_fake_device_get_type(), "display-name", camera.Name.c_str(), "device-class",
                     "Video/Source", "caps", caps, "properties", properties, nullptr));
    device->colour = camera.Colour;
    device->failAfter = camera.FailAfterFrames;
    device->unplugKey = g_strdup(vistrel::testing::UnplugKey(camera).c_str());
    device->configId = g_strdup(vistrel::testing::ConfigId(camera).c_str());
    gst_caps_unref(caps);
    gst_structure_free(properties);
    return GST_DEVICE(device);  // floating: the caller sinks it
}

static bool fake_device_is(GstDevice* device, const vistrel::testing::FakeCamera& camera) {
    // The type check comes first, so devices from other providers never match.
    if (!G_TYPE_CHECK_INSTANCE_TYPE(device, vistrel_fake_device_get_type())) return false;
    return vistrel::testing::ConfigId(camera) == reinterpret_cast<VistrelFakeDevice*>(device)->configId;
}

// Copies the list under the lock and builds the devices outside it. Each call returns new devices
// in configured order.
static GList* fake_provider_probe(GstDeviceProvider*) {
    std::vector<vistrel::testing::FakeCamera> cameras;
    {
        std::lock_guard lock(vistrel::testing::configLock);
        cameras = vistrel::testing::Config();
    }
    GList* devices = nullptr;
    for (const auto& camera : cameras) devices = g_list_append(devices, fake_device_new(camera));
    return devices;
}

// Started by a device monitor: the cameras now, and from then on what SetFakeCameras
// changes, as added and removed devices.
static gboolean fake_provider_start(GstDeviceProvider* provider) {
    // Registers the provider and adds the current cameras under one lock, so a concurrent
    // `SetFakeCameras` is applied either entirely before or entirely after.
    std::lock_guard lock(vistrel::testing::configLock);
    StartedProviders().push_back(provider);
    for (const auto& camera : vistrel::testing::Config())
        gst_device_provider_device_add(provider, fake_device_new(camera));
    return TRUE;
}

static void fake_provider_stop(GstDeviceProvider* provider) {
    std::lock_guard lock(vistrel::testing::configLock);
    auto& started = StartedProviders();
    // Removes every entry for this provider.
    started.erase(std::remove(started.begin(), started.end(), provider), started.end());
}

static void vistrel_fake_camera_provider_class_init(VistrelFakeCameraProviderClass* klass) {
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = fake_provider_probe;
    provider->start = fake_provider_start;
    provider->stop = fake_provider_stop;
    gst_device_provider_class_set_static_metadata(provider, "Vistrel fake cameras", "Video/Source",
                                                  "Cameras for tests", "Vistrel");
}
static void vistrel_fake_camera_provider_init(VistrelFakeCameraProvider*) {}

namespace vistrel::testing {

// The element has rank NONE, so autoplugging does not pick it; it is made by name. `&&` skips
// registering the provider when registering the element fails.
gboolean RegisterFakeCameraFeatures(GstPlugin* plugin) {
    return gst_element_register(plugin, "vistrelfakecamsrc", GST_RANK_NONE, vistrel_fake_cam_src_get_type()) &&
           gst_device_provider_register(plugin, "vistrelfakecameras", GST_RANK_PRIMARY,
                                        vistrel_fake_camera_provider_get_type());
}

bool RegisterFakeCameras(bool exclusive) {
    // The static initialiser registers once per process, initialising GStreamer first if needed.
    // Later calls reuse the result.
    static const bool registered = [] {
        if (!gst_is_initialized()) gst_init(nullptr, nullptr);
        return bool(gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "vistrelfakecam",
                                               "Fake cameras for Vistrel's tests", RegisterFakeCameraFeatures,
                                               "1.0", "Proprietary", "vistrel", "Vistrel", "https://localhost/"));
    }();
    // Applied on every call with `exclusive`. It lowers every other device provider factory to
    // rank NONE and leaves the fake provider at PRIMARY.
    if (registered && exclusive) {
        GList* factories = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_DEVICE_PROVIDER_FACTORY);
        for (GList* item = factories; item; item = item->next) {
            auto* feature = GST_PLUGIN_FEATURE(item->data);
            if (g_strcmp0(gst_plugin_feature_get_name(feature), "vistrelfakecameras") != 0)
                gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
        }
        gst_plugin_feature_list_free(factories);
    }
    return registered;
}

}  // namespace vistrel::testing
