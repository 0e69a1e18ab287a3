#pragma once
// Who a camera is, beyond its list position: its name and, where the device gives them,
// its serial number or the bus position it is plugged into, plus its V4L2 device node.
// The identity follows a camera across restarts and replugs; two cameras of one model
// differ by serial or bus.

#include <gst/gst.h>

#include <QByteArray>
#include <QString>

namespace vistrel {

struct CameraIdentity {
    QByteArray Name;      // display name (UTF-8)
    QByteArray Serial;    // empty when the device gives none
    QByteArray Bus;       // bus position, empty when the device gives none
    QByteArray NodePath;  // V4L2 device node, empty for other capture back-ends

    // The text that names this camera in the settings file and compares identities:
    // the name, then the serial number or else the bus position.
    QByteArray Key() const;
    bool IsEmpty() const { return Name.isEmpty(); }
};

// The identity of a GStreamer device from its display name and properties.
CameraIdentity IdentityOf(GstDevice* device);

}  // namespace vistrel
