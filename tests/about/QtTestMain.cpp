// GoogleTest entry for tests that need a QApplication. The tests never need a real
// screen (the X11 tests talk to their own Xvfb), so without a platform chosen they use
// the offscreen one; this also lets test discovery run the program at build time.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
