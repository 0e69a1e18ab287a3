#pragma once
// A main window on a fixed desktop, with its own lock folder and recording dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "CaptionTables.h"
#include "DetectionView.h"
#include "FramePump.h"
#include "LoopbackHttpServer.h"
#include "Main.h"
#include "ParameterPanel.h"
#include "RecordingDialogs.h"

namespace vistrel::testing {

inline ScreenMetricsSource FixedScreen(QSize desktop, double ppi = 96, double ratio = 1) {
    return [=](const QWidget&) { return ScreenMetrics{desktop, ppi, ratio}; };
}

// A loopback address where nothing listens: an About box finds no update there at once.
inline QString UnreachableUpdateServer() { return UnreachableBaseUrl() + QStringLiteral("NAS_file_Share/"); }

// Runs the event loop until `done` holds or a second has passed.
template <typename Condition>
bool ProcessUntil(Condition done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lockDir.isValid());
        ASSERT_TRUE(files.isValid());
    }
    void TearDown() override { window.reset(); }

    // The window's settings file, help folder and update server are the test's own.
    MainWindowOptions Options(QSize desktop = {1920, 1080}, double ppi = 96) const {
        MainWindowOptions options;
        options.screenMetrics = FixedScreen(desktop, ppi);
        options.instanceLockFolder = lockDir.path();
        options.settingsPath = SettingsPath();
        options.help.folder = files.path();
        options.help.x11Display = std::nullopt;
        options.about.updateServerBaseUrl = UnreachableUpdateServer();
        return options;
    }
    QString SettingsPath() const { return files.filePath(QStringLiteral("Vistrel.ini")); }

    // The window's state, reached through the objects that own it.
    int& DetectEnabled() { return window->Form2().DetectEnabled; }
    int ViewWidth() { return window->Form2().ViewWidth; }
    int ViewHeight() { return window->Form2().ViewHeight; }
    int SourceMode() { return int(window->Pump().SourceMode); }
    QString& DroppedFileName() { return window->Pump().DroppedFileName; }
    int& GaussianBlurIdx() { return window->Panel().Parameters().GaussianBlurIdx; }
    int& ThresholdValue() { return window->Panel().Parameters().ThresholdValue; }
    int LanguageIdx() { return LanguageIdxOf(window.get()); }
    TVistrel_Form& Open(QSize desktop = {1920, 1080}, double ppi = 96) {
        window = std::make_unique<TVistrel_Form>(Options(desktop, ppi));
        return *window;
    }

    // A picture file in the test's folder; returns its path.
    QString WritePicture(const QString& name, const QImage& picture) const {
        const QString path = files.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
        return path;
    }
    QString WriteText(const QString& name, const QByteArray& text) const {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    RecordingDialogs dialogs;
    QTemporaryDir lockDir;
    QTemporaryDir files;
    std::unique_ptr<TVistrel_Form> window;
};

// A light field with a dark 3 x 3 spot in the middle: the detector marks the spot.
inline QImage SpotPicture(int width = 64, int height = 48, QRgb field = qRgb(200, 200, 200)) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(field);
    for (int y = height / 2 - 1; y <= height / 2 + 1; ++y)
        for (int x = width / 2 - 1; x <= width / 2 + 1; ++x) picture.setPixel(x, y, qRgb(40, 40, 40));
    return picture;
}

// A light field with normal noise (the detector marks it everywhere at the default
// threshold) and one round spot `depth` levels darker (negative: lighter) at the middle.
inline QImage NoisyPictureWithSpot(int width, int height, double depth, unsigned seed = 3) {
    QImage picture(width, height, QImage::Format_ARGB32);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 4.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 180 + noise(rng);
            if (std::hypot(x + 0.5 - width / 2.0, y + 0.5 - height / 2.0) <= 3) v -= depth;
            const int level = std::clamp(int(std::lround(v)), 0, 255);
            picture.setPixel(x, y, qRgb(level, level, level));
        }
    return picture;
}

inline QImage Solid(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// Pixels of `image` whose value (alpha included) is `value`.
inline int PixelsOf(const QImage& image, QRgb value) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == value;
    return count;
}

// A key pressed on `receiver`, as the window system delivers it.
inline void KeyDown(QWidget* receiver, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(receiver, &event);
}

// Pixels of `frame` that carry the detector's mark (B 0, G 0, R 255, A 136).
inline int MarkedPixels(const QImage& frame) { return PixelsOf(frame, qRgba(255, 0, 0, 136)); }

}  // namespace vistrel::testing
