#pragma once
// kept name: the camera catalogue (untUSBCamera)
//
// The camera catalogue: the video input devices of the machine and the picture
// formats of each, as items of the camera list and the format list.
//
// Devices come from a GstDeviceMonitor (class "Video/Source"), in the monitor's order.
// A device is identified by its name and its ordinal among the devices of that name;
// listing and lookup compare names by the one rule of DeviceNameKey, so the ordinal of
// a listed device always finds that device again.

#include <gst/gst.h>

#include <QByteArray>
#include <QComboBox>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

#include "GstRef.h"

namespace vistrel {

// Carried by every item of the camera list (item data).
struct TVideoDeviceEntry {
    QByteArray Name;        // the device name as DeviceNameKey gives it
    qint32 SameNameIndex = 0;  // 0 for the first device of a name, 1 the second, ...
    QByteArray Identity;    // CameraIdentity::Key() of the device, which follows it across replugs
};

// Carried by every item of the format list (item data): what a start needs to apply
// the format to the device.
struct TVideoFormatEntry {
    qint32 Width = 0;     // the largest width the caps structure allows
    qint32 Height = 0;    // the largest height
    QString SubtypeName;  // table name of the subtype, or its FourCC text
};

// The one name rule: the whole UTF-8 name, cut to at most 255 bytes at a character
// boundary, compared byte for byte (letter case counts).
inline constexpr int kMaxDeviceNameBytes = 255;
QByteArray DeviceNameKey(const QByteArray& utf8Name);

// The camera list item text of the n-th device (0-based) of a name: the name itself for
// the first, the name followed by "(n+1)" for the others.
QString DeviceItemText(const QString& displayName, int sameNameIndex);

// The format list item text "%4d×%4d(%s)" (U+00D7 between the two numbers).
QString FormatItemText(int width, int height, const QString& subtypeName);

// The process's one device monitor for video input devices ("Video/Source"). One is
// shared by listing and the hot-plug watch: a second monitor over the same providers
// stops the first one's "added" messages (seen with GStreamer 1.22). Null when
// GStreamer cannot be initialised. Never freed.
GstDeviceMonitor* VideoDeviceMonitor();

// The video input devices, fresh from the device monitor, in its order.
std::vector<GstObjectPtr<GstDevice>> EnumerateVideoDevices();

// Fills `list` with one item per video input device, each carrying its
// TVideoDeviceEntry. When the monitor finds no device the list stays as it was.
// No item is selected afterwards; an editable list keeps the text it showed.
void ListVideoDevices(QComboBox& list);

// Fills `list` with one item per caps structure of the device with this name and
// ordinal, each carrying its TVideoFormatEntry, and returns true. Returns false, with
// the list unchanged, when there is no such device; false with the list emptied when
// the device reports no usable caps. No item is selected afterwards.
bool ListVideoFormats(const QByteArray& deviceName, qint32 sameNameIndex, QComboBox& list);

// The device of this name and ordinal, enumerated afresh on every call; empty when
// there is none.
GstObjectPtr<GstDevice> FindVideoDevice(const QByteArray& deviceName, qint32 sameNameIndex);

// The format entry of one caps structure (largest size, subtype name).
TVideoFormatEntry FormatEntryOf(const GstStructure* structure);

// The largest, or smallest, value an integer field of a caps structure allows (one
// value, a range, or a list or array of values); 0 when it has none.
int IntFieldBound(const GstStructure* structure, const char* field, bool largest);

// The entry the selected item of a camera or format list carries; empty when no item
// is selected or the item carries none (e.g. a text the operator typed in).
template <typename Entry>
std::optional<Entry> SelectedEntry(const QComboBox& list) {
    const int index = list.currentIndex();
    if (index < 0) return std::nullopt;
    const QVariant data = list.itemData(index);
    if (!data.canConvert<Entry>()) return std::nullopt;
    return data.value<Entry>();
}

}  // namespace vistrel

Q_DECLARE_METATYPE(vistrel::TVideoDeviceEntry)
Q_DECLARE_METATYPE(vistrel::TVideoFormatEntry)
