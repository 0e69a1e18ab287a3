/*
 * Follows cameras being plugged in and unplugged through the process's shared video device
 * monitor. Start starts the monitor for the first watch only, keeping the count of started watches
 * on the monitor itself. It then records the cameras present now and drops the messages already
 * queued, so they are not reported. A timer then runs Poll, which drains the bus and keeps a count
 * per identity key in present_. Stop undoes Start, and the last watch to stop also stops the
 * monitor.
 */
#include "CameraDeviceWatch.h"
#include <gst/gst.h>

#include "untUSBCamera.h"

namespace vistrel {

CameraDeviceWatch::CameraDeviceWatch(QObject* parent) : QObject(parent) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &CameraDeviceWatch::Poll);
}

CameraDeviceWatch::~CameraDeviceWatch() { Stop(); }

namespace {
// The watches that started the shared monitor, kept on the monitor itself: it runs while
// there is one.
constexpr const char* kStartedWatches = "vistrel-started-watches";
// The count is object data on the monitor; before any watch has set it, the lookup gives null,
// which reads as 0.
int StartedWatches(GstDeviceMonitor* monitor) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(monitor), kStartedWatches));
}
void SetStartedWatches(GstDeviceMonitor* monitor, int count) {
    g_object_set_data(G_OBJECT(monitor), kStartedWatches, GINT_TO_POINTER(count));
}
}  // namespace

bool CameraDeviceWatch::Start() {
    if (watching_) return true;
    GstDeviceMonitor* monitor = VideoDeviceMonitor();
    if (monitor == nullptr) return false;
    const int started = StartedWatches(monitor);
    // A monitor that fails to start leaves the count and watching_ unchanged, so a later Start
    // tries again.
    if (started == 0 && !gst_device_monitor_start(monitor)) return false;
    SetStartedWatches(monitor, started + 1);
    watching_ = true;
    // What is there now is known; what the start itself put on the bus is not news.
    present_.clear();
    GList* devices = gst_device_monitor_get_devices(monitor);
    // The count is per identity key: two cameras with the same key count as 2 under one entry.
    for (GList* item = devices; item != nullptr; item = item->next) ++present_[IdentityOf(GST_DEVICE(item->data)).Key()];
    g_list_free_full(devices, gst_object_unref);
    GstObjectPtr<GstBus> bus(gst_device_monitor_get_bus(monitor));
    // The loop has no body: each popped message is released at once.
    while (GstMessagePtr message{gst_bus_pop(bus.get())}) {
    }
    poll_.start();
    return true;
}

void CameraDeviceWatch::Stop() {
    poll_.stop();
    if (watching_) {
        GstDeviceMonitor* monitor = VideoDeviceMonitor();
        const int started = StartedWatches(monitor) - 1;
        SetStartedWatches(monitor, started);
        // When the count reaches 0, no watch is left, so the monitor is stopped.
        if (started == 0) gst_device_monitor_stop(monitor);
    }
    watching_ = false;
    present_.clear();
}

void CameraDeviceWatch::Poll() {
    if (!watching_) return;
    GstObjectPtr<GstBus> bus(gst_device_monitor_get_bus(VideoDeviceMonitor()));
    while (GstMessagePtr message{gst_bus_pop(bus.get())}) {
        const GstMessageType type = GST_MESSAGE_TYPE(message.get());
        if (type != GST_MESSAGE_DEVICE_ADDED && type != GST_MESSAGE_DEVICE_REMOVED) continue;
        GstDevice* device = nullptr;
        if (type == GST_MESSAGE_DEVICE_ADDED)
            gst_message_parse_device_added(message.get(), &device);
        else
            gst_message_parse_device_removed(message.get(), &device);
        if (device == nullptr) continue;
        const CameraIdentity camera = IdentityOf(device);
        gst_object_unref(device);
        int& count = present_[camera.Key()];
        if (type == GST_MESSAGE_DEVICE_ADDED) {
            ++count;
            emit CameraAdded(camera);
        } else if (count > 0) {
            --count;
            emit CameraRemoved(camera);
        }
    }
}

}  // namespace vistrel
