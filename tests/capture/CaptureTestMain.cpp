// Runs the camera tests inside a Qt application, with the fake cameras registered and
// every other device provider hidden, and the fake V4L2 device nodes loaded.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "FakeCameras.h"
#include "FakeV4l2.h"

int main(int argc, char** argv) {
    // The camera settings tests talk to fake V4L2 device nodes.
    vistrel::testing::EnsureFakeV4l2Preloaded(argv, VISTREL_FAKE_V4L2_LIBRARY);
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // test discovery: no display needed
    gst_init(nullptr, nullptr);
    if (!vistrel::testing::RegisterFakeCameras(/*exclusive=*/true)) return 2;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
