// The fake cameras as a GStreamer plugin, for running the program against them:
//   GST_PLUGIN_PATH=<build>/tests/capture/plugin ./Vistrel
#include "FakeCameras.h"

static gboolean plugin_init(GstPlugin* plugin) { return vistrel::testing::RegisterFakeCameraFeatures(plugin); }

#define PACKAGE "vistrel"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, vistrelfakecam, "Fake cameras for Vistrel",
                  plugin_init, "1.0", "Proprietary", "Vistrel", "https://localhost/")
