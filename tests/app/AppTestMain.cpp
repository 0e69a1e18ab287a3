// The GUI tests run inside the program's own application object, so the general error
// report is the program's. The cameras the window lists are the fake ones, never the
// machine's own, with fake V4L2 device nodes for their controls.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ErrorReport.h"
#include "FakeCameras.h"
#include "FakeV4l2.h"

int main(int argc, char** argv) {
    vistrel::testing::EnsureFakeV4l2Preloaded(argv, VISTREL_FAKE_V4L2_LIBRARY);
    bool listing = false;  // test discovery at build time runs without a display
    for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<vistrel::TVistrelApplication> app;
    if (!listing) {
        gst_init(nullptr, nullptr);
        if (!vistrel::testing::RegisterFakeCameras(/*exclusive=*/true)) return 2;
        app = std::make_unique<vistrel::TVistrelApplication>(argc, argv);
        // Tests close main windows and open them again: the application must not quit.
        app->setQuitOnLastWindowClosed(false);
    }
    return RUN_ALL_TESTS();
}
