// Runs the camera tests inside a Qt application, with the fake cameras registered and
// every other device provider hidden.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "FakeCameras.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // test discovery: no display needed
    gst_init(nullptr, nullptr);
    if (!vistrel::testing::RegisterFakeCameras(/*exclusive=*/true)) return 2;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
