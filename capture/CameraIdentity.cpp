/*
 * Builds a camera's identity from a GStreamer device's display name and properties, trying each
 * provider's property name in turn; Key joins the parts into one comparable text.
 */
#include "CameraIdentity.h"

namespace vistrel {

namespace {

// The first of the named string properties that the device gives.
QByteArray FirstProperty(const GstStructure* properties, std::initializer_list<const char*> names) {
    if (properties == nullptr) return {};
    for (const char* name : names) {
        const gchar* value = gst_structure_get_string(properties, name);
        // An empty value counts as missing, so the next name is tried.
        if (value != nullptr && *value != '\0') return QByteArray(value);
    }
    return {};
}

}  // namespace

QByteArray CameraIdentity::Key() const {
    // The serial number wins over the bus position: Name "Cam" with Serial "A1" gives "Cam serial
    // A1", whatever Bus holds.
    if (!Serial.isEmpty()) return Name + " serial " + Serial;
    if (!Bus.isEmpty()) return Name + " bus " + Bus;
    return Name;
}

CameraIdentity IdentityOf(GstDevice* device) {
    CameraIdentity identity;
    if (device == nullptr) return identity;
    gchar* name = gst_device_get_display_name(device);
    identity.Name = QByteArray(name ? name : "");
    g_free(name);
    GstStructure* properties = gst_device_get_properties(device);
    // The V4L2 provider's names first, then PipeWire's.
    identity.NodePath = FirstProperty(properties, {"device.path", "api.v4l2.path"});
    identity.Serial = FirstProperty(properties, {"device.serial"});
    identity.Bus = FirstProperty(properties, {"device.bus_path", "v4l2.device.bus_info", "api.v4l2.cap.bus_info"});
    // The properties are a copy owned by the caller, so they are freed here.
    if (properties) gst_structure_free(properties);
    return identity;
}

}  // namespace vistrel
