// GoogleTest entry for tests that need a QApplication. The tests never need a real
// screen (tests of X11 behaviour talk to an Xvfb of their own), so without a platform
// chosen they use the offscreen one. Listing the tests, as test discovery does at build
// time, needs no application at all.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
