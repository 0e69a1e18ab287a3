/*
 * Builds the camera list and the format list from the process-wide GStreamer device monitor. Every
 * lookup enumerates the devices afresh. A device is keyed by its name cut with DeviceNameKey plus
 * its ordinal among devices with the same key. ListVideoDevices stores this key and ordinal in
 * each item, and FindVideoDevice counts the same way to find the device again. ListVideoFormats
 * uses that lookup to turn each caps structure of the device into a format item.
 */
#include "untUSBCamera.h"

#include <QComboBox>

#include <algorithm>
#include <climits>

#include "CameraIdentity.h"
#include "VideoSubtypes.h"

namespace vistrel {

QByteArray DeviceNameKey(const QByteArray& utf8Name) {
    qsizetype cut = std::min<qsizetype>(utf8Name.size(), kMaxDeviceNameBytes);
    // Never leave half a character: back off over UTF-8 continuation bytes.
    while (cut > 0 && cut < utf8Name.size() && (std::uint8_t(utf8Name[cut]) & 0xC0) == 0x80) --cut;
    return utf8Name.left(cut);
}

QString DeviceItemText(const QString& displayName, int sameNameIndex) {
    if (sameNameIndex == 0) return displayName;
    // Example: the second "Cam" gets "Cam(2)", with no space before the parenthesis.
    return displayName + QStringLiteral("(%1)").arg(sameNameIndex + 1);
}

QString FormatItemText(int width, int height, const QString& subtypeName) {
    // Each number is padded to at least four columns but never cut. Example: 640, 480, "MJPG"
    // gives " 640× 480(MJPG)".
    return QStringLiteral("%1\u00D7%2(%3)")
        .arg(width, 4, 10, QLatin1Char(' '))
        .arg(height, 4, 10, QLatin1Char(' '))
        .arg(subtypeName);
}

GstDeviceMonitor* VideoDeviceMonitor() {
    // The lambda runs once. A null result from a failed GStreamer start or filter is kept as well,
    // so the monitor stays null for the life of the process.
    static GstDeviceMonitor* const monitor = []() -> GstDeviceMonitor* {
        if (!EnsureGStreamer()) return nullptr;
        GstDeviceMonitor* created = gst_device_monitor_new();
        if (gst_device_monitor_add_filter(created, "Video/Source", nullptr) == 0) {
            // The monitor is released on a failed filter, so a half-set-up monitor is never
            // returned.
            gst_object_unref(created);
            return nullptr;
        }
        return created;
    }();
    return monitor;
}

std::vector<GstObjectPtr<GstDevice>> EnumerateVideoDevices() {
    std::vector<GstObjectPtr<GstDevice>> devices;
    GstDeviceMonitor* monitor = VideoDeviceMonitor();
    if (monitor == nullptr) return devices;
    GList* found = gst_device_monitor_get_devices(monitor);
    for (GList* item = found; item != nullptr; item = item->next)
        devices.emplace_back(GST_DEVICE(item->data));  // takes over the list's reference
    // Only the list nodes are freed; the device references now belong to the vector's elements.
    g_list_free(found);
    return devices;
}

namespace {

QByteArray DeviceName(GstDevice* device) {
    gchar* name = gst_device_get_display_name(device);
    // A null display name becomes an empty name, and `name` is freed once its bytes are copied.
    QByteArray utf8(name ? name : "");
    g_free(name);
    return utf8;
}

// Clears a list and, for an editable one, its text, as refilling a list does.
void ClearList(QComboBox& list) {
    list.clear();
    if (list.isEditable()) list.setEditText(QString());
}

}  // namespace

int IntFieldBound(const GstStructure* structure, const char* field, bool largest) {
    const GValue* value = gst_structure_get_value(structure, field);
    if (value == nullptr) return 0;
    if (G_VALUE_HOLDS_INT(value)) return g_value_get_int(value);
    if (GST_VALUE_HOLDS_INT_RANGE(value))
        return largest ? gst_value_get_int_range_max(value) : gst_value_get_int_range_min(value);
    // For a list or array, the bound is the max or min over the integer entries, skipping the
    // rest. Example: {640, 1280, 320} gives 1280 for largest and 320 for smallest. If no entry is
    // an integer, the result is 0.
    if (GST_VALUE_HOLDS_LIST(value) || GST_VALUE_HOLDS_ARRAY(value)) {
        const guint n = GST_VALUE_HOLDS_LIST(value) ? gst_value_list_get_size(value)
                                                    : gst_value_array_get_size(value);
        int bound = 0;
        bool any = false;
        for (guint i = 0; i < n; ++i) {
            const GValue* v = GST_VALUE_HOLDS_LIST(value) ? gst_value_list_get_value(value, i)
                                                          : gst_value_array_get_value(value, i);
            if (!G_VALUE_HOLDS_INT(v)) continue;
            const int x = g_value_get_int(v);
            if (!any || (largest ? x > bound : x < bound)) bound = x;
            any = true;
        }
        return bound;
    }
    // Other value types, such as fractions, give 0.
    return 0;
}

TVideoFormatEntry FormatEntryOf(const GstStructure* structure) {
    TVideoFormatEntry entry;
    // Taking the range maximum means a 1..1920 width range shows as 1920.
    entry.Width = IntFieldBound(structure, "width", true);
    entry.Height = IntFieldBound(structure, "height", true);
    entry.SubtypeName = QString::fromStdString(SubtypeDisplayName(SubtypeOfStructure(structure)));
    return entry;
}

void ListVideoDevices(QComboBox& list) {
    std::vector<GstObjectPtr<GstDevice>> devices = EnumerateVideoDevices();
    // An empty enumeration leaves the list as it was, including its items and selection.
    if (devices.empty()) return;

    // Saved before clear(), which also wipes the edit text of an editable list.
    const QString shownText = list.isEditable() ? list.currentText() : QString();
    list.clear();
    std::vector<QByteArray> listedNames;
    for (const auto& device : devices) {
        const QByteArray fullName = DeviceName(device.get());
        TVideoDeviceEntry entry;
        entry.Name = DeviceNameKey(fullName);
        // The ordinal counts earlier items with the same key, the way FindVideoDevice counts.
        // Example: "Cam", "Other", "Cam" gives ordinals 0, 0, 1, shown as "Cam", "Other" and
        // "Cam(2)".
        entry.SameNameIndex = qint32(std::count(listedNames.begin(), listedNames.end(), entry.Name));
        listedNames.push_back(entry.Name);
        entry.Identity = IdentityOf(device.get()).Key();
        // The item shows the full name, while its entry keeps only the cut key.
        list.addItem(DeviceItemText(QString::fromUtf8(fullName), entry.SameNameIndex),
                     QVariant::fromValue(entry));
    }
    // Adding the first item selects it; the list starts with no selection.
    list.setCurrentIndex(-1);
    if (list.isEditable()) list.setEditText(shownText);
}

GstObjectPtr<GstDevice> FindVideoDevice(const QByteArray& deviceName, qint32 sameNameIndex) {
    const QByteArray wanted = DeviceNameKey(deviceName);
    qint32 k = 0;
    for (auto& device : EnumerateVideoDevices()) {
        if (DeviceNameKey(DeviceName(device.get())) != wanted) continue;
        // `k` advances only on matching names. A negative or too-large ordinal therefore never
        // matches, and the result is empty.
        if (k == sameNameIndex) return std::move(device);
        ++k;
    }
    return {};
}

bool ListVideoFormats(const QByteArray& deviceName, qint32 sameNameIndex, QComboBox& list) {
    GstObjectPtr<GstDevice> device = FindVideoDevice(deviceName, sameNameIndex);
    if (!device) return false;

    // The list is cleared before the caps are checked, so a device without usable caps leaves an
    // empty list, while a missing device leaves the list untouched.
    ClearList(list);
    GstCapsPtr caps(gst_device_get_caps(device.get()));
    // ANY or empty caps have no structures to describe.
    if (!caps || gst_caps_is_any(caps.get()) || gst_caps_is_empty(caps.get())) return false;

    const guint count = gst_caps_get_size(caps.get());
    // One item per structure, with no merging, so two structures with the same largest size and
    // subtype produce two identical-looking items.
    for (guint i = 0; i < count; ++i) {
        const TVideoFormatEntry entry = FormatEntryOf(gst_caps_get_structure(caps.get(), i));
        list.addItem(FormatItemText(entry.Width, entry.Height, entry.SubtypeName),
                     QVariant::fromValue(entry));
    }
    list.setCurrentIndex(-1);
    if (list.isEditable()) list.setEditText(QString());
    return true;
}

}  // namespace vistrel
