// Lists the video devices the way the program does, without registering anything
// in-process: run with GST_PLUGIN_PATH at the fake camera plugin, it shows that the
// plugin library loads and provides its cameras. Exit code 0 when all four are there.
#include <cstdio>

#include "untUSBCamera.h"

int main() {
    int usbCameras = 0, lensStations = 0;
    for (const auto& device : vistrel::EnumerateVideoDevices()) {
        gchar* name = gst_device_get_display_name(device.get());
        std::printf("%s\n", name);
        usbCameras += g_strcmp0(name, "USB Camera") == 0;
        lensStations += g_strcmp0(name, "Lens Station") == 0;
        g_free(name);
    }
    return usbCameras == 3 && lensStations == 1 ? 0 : 1;
}
