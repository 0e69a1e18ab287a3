#pragma once
// Fake cameras for tests and demonstrations: a GStreamer device provider
// ("vistrelfakecameras", class "Video/Source") whose devices carry chosen names and
// caps, and a live source element ("vistrelfakecamsrc") that paces frames at the
// negotiated rate and delivers the device's picture in the negotiated format (raw
// formats through GStreamer's converter, JPEG encoded once per negotiation).
//
// Every device's picture: its background colour, a white band along the top (so a
// picture upside down shows at once) and a near-black round spot (which the blemish
// detector marks).

#include <gst/gst.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::testing {

struct FakeCamera {
    std::string Name;           // display name
    std::string Caps;           // device caps, structures in the order they are listed
    std::uint32_t Colour = 0;   // background as 0xRRGGBB
    int FailAfterFrames = -1;   // after this many frames the camera reports an error; -1 never
    std::string DeviceNode;     // "device.path": a V4L2 node of the stand-in (FakeV4l2.h), or none
    std::string BusPath;        // "device.bus_path", or none
    std::string Serial;         // "device.serial", or none

    bool operator==(const FakeCamera&) const = default;
};

// Three "USB Camera" (blue, green, red) and one "Lens Station" (gray), each with the
// caps structures YUY2 640x480, MJPG 1920x1080, NV12 1280x720, H264 1920x1080, a YUY2
// structure whose width and height are ranges, and BGRx 320x240 ("RGB32"). The Lens
// Station lists fewer formats. The USB cameras sit on buses "usb-fake-1" to "-3" with
// the nodes /dev/vistrel-fake/video0 to video2; the Lens Station has no node (a capture
// back-end other than V4L2).
std::vector<FakeCamera> DefaultFakeCameras();

// The devices that the provider reports from its next probe on. A provider that a
// device monitor has started reports the difference as cameras unplugged (removed)
// and plugged in (added), as a real one does; the source of an unplugged camera that
// still runs fails with "The camera was unplugged." at its next frame.
void SetFakeCameras(std::vector<FakeCamera> cameras);

// Registers the provider and the source element in this process (once). With
// `exclusive`, every other device provider is hidden from device monitors, so that
// only the fake cameras are listed.
bool RegisterFakeCameras(bool exclusive);

// The plugin's registration function (used by the in-process registration and by the
// plugin library).
gboolean RegisterFakeCameraFeatures(GstPlugin* plugin);

// Geometry of the fake picture of a W x H frame.
struct FakePictureLayout {
    int BandRows;          // white rows at the top
    int SpotX, SpotY;      // centre of the dark spot
    int SpotRadius;
};
FakePictureLayout FakePictureLayoutFor(int width, int height);
inline constexpr std::uint8_t kFakeSpotLevel = 16;  // the spot's blue, green and red

// Paints the fake picture (B, G, R, A = 255) into `bgra`.
void PaintFakePicture(std::uint8_t* bgra, int width, int height, std::ptrdiff_t stride,
                      std::uint32_t colour);

}  // namespace vistrel::testing
