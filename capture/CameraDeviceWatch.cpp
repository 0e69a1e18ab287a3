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
// Watches that started the shared monitor: it runs while there is one.
int startedWatches = 0;
}  // namespace

bool CameraDeviceWatch::Start() {
    if (watching_) return true;
    GstDeviceMonitor* monitor = VideoDeviceMonitor();
    if (monitor == nullptr) return false;
    if (startedWatches == 0 && !gst_device_monitor_start(monitor)) return false;
    ++startedWatches;
    watching_ = true;
    // What is there now is known; what the start itself put on the bus is not news.
    present_.clear();
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* item = devices; item != nullptr; item = item->next) ++present_[IdentityOf(GST_DEVICE(item->data)).Key()];
    g_list_free_full(devices, gst_object_unref);
    GstObjectPtr<GstBus> bus(gst_device_monitor_get_bus(monitor));
    while (GstMessagePtr message{gst_bus_pop(bus.get())}) {
    }
    poll_.start();
    return true;
}

void CameraDeviceWatch::Stop() {
    poll_.stop();
    if (watching_ && --startedWatches == 0) gst_device_monitor_stop(VideoDeviceMonitor());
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
