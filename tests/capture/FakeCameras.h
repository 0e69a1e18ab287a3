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
};

// Three "USB Camera" (blue, green, red) and one "Lens Station" (gray), each with the
// caps structures YUY2 640x480, MJPG 1920x1080, NV12 1280x720, H264 1920x1080, a YUY2
// structure whose width and height are ranges, and BGRx 320x240 ("RGB32"). The Lens
// Station lists fewer formats.
std::vector<FakeCamera> DefaultFakeCameras();

// The devices that the provider reports from its next probe on.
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
