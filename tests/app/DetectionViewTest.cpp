#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "AppFixture.h"
#include "DetectionView.h"

namespace vistrel::testing {
namespace {

TEST(FitCentredTest, KeepsProportionsAndCentres) {
    const QRectF fit = FitCentred({640, 480}, {836, 542});
    EXPECT_NEAR(fit.width(), 722.67, 0.01);
    EXPECT_DOUBLE_EQ(fit.height(), 542);
    EXPECT_NEAR(fit.x(), 56.67, 0.01);
    EXPECT_DOUBLE_EQ(fit.y(), 0);
    EXPECT_EQ(FitCentred({100, 400}, {200, 200}), QRectF(75, 0, 50, 200));
    EXPECT_TRUE(FitCentred({0, 0}, {200, 200}).isEmpty());
}

class DetectionViewTest : public ::testing::Test {
protected:
    void SetUp() override { DetectEnabled = 0; }
    QImage Shown(TForm2& view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(DetectionViewTest, BlackUntilThePictureArrives) {
    TForm2 view;
    view.resize(200, 100);
    const QImage shown = Shown(view);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(100, 50), qRgb(0, 0, 0));
}

TEST_F(DetectionViewTest, PictureIsDrawnWholeScaledAndCentredOnBlack) {
    TForm2 view;
    view.resize(836, 542);
    QImage picture = Solid(640, 480, qRgb(90, 160, 220));
    view.SetFrame(picture);
    const QImage shown = Shown(view);
    EXPECT_EQ(view.PictureRect(), QRect(57, 0, 723, 542));
    EXPECT_EQ(shown.pixel(20, 271), qRgb(0, 0, 0)) << "bar on the left";
    EXPECT_EQ(shown.pixel(815, 271), qRgb(0, 0, 0)) << "bar on the right";
    EXPECT_EQ(shown.pixel(418, 2), qRgb(90, 160, 220));
    EXPECT_EQ(shown.pixel(418, 539), qRgb(90, 160, 220));

    view.resize(400, 600);  // a tall view: bars above and below
    const QImage tall = Shown(view);
    EXPECT_EQ(view.PictureRect(), QRect(0, 150, 400, 300));
    EXPECT_EQ(tall.pixel(200, 100), qRgb(0, 0, 0));
    EXPECT_EQ(tall.pixel(200, 300), qRgb(90, 160, 220));
}

TEST_F(DetectionViewTest, MarkedPixelsShowClearlyRed) {
    TForm2 view;
    view.resize(640, 480);
    QImage picture = Solid(64, 48, qRgb(200, 200, 200));
    for (int y = 20; y < 24; ++y)
        for (int x = 30; x < 34; ++x) picture.setPixel(x, y, qRgba(255, 0, 0, 136));
    view.SetFrame(picture);
    const QImage shown = Shown(view);
    EXPECT_EQ(shown.pixel(320, 220), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(100, 100), qRgb(200, 200, 200));
}

TEST_F(DetectionViewTest, PerFrameEntryDetectsOnlyWhileEnabled) {
    TForm2 view;
    view.SetFrame(SpotPicture());
    ViewWidth = 300;
    ViewHeight = 200;
    view.FormCreate(&view);
    EXPECT_EQ(MarkedPixels(view.Image1Bitmap()), 0);
    EXPECT_EQ(view.Image1Size(), QSizeF(836, 542));
    DetectEnabled = 1;
    view.FormCreate(&view);
    EXPECT_GT(MarkedPixels(view.Image1Bitmap()), 0);
    EXPECT_EQ(view.Image1Size(), QSizeF(300, 200));

    TForm2 empty;  // a run on the empty bitmap paints nothing and does not fail
    empty.FormCreate(&empty);
    EXPECT_TRUE(empty.Image1Bitmap().isNull());
}

// A file source hands the view the same decoded picture on every tick.
TEST_F(DetectionViewTest, SamePictureAgainIsNotScaledAgainButReplacesAMarkedFrame) {
    TForm2 view;
    view.resize(320, 240);
    const QImage picture = SpotPicture();
    view.SetFrame(picture);
    const QImage clean = Shown(view);
    const qint64 scaledKey = view.PrepareDisplay().cacheKey();
    view.SetFrame(picture);
    EXPECT_EQ(view.PrepareDisplay().cacheKey(), scaledKey) << "unchanged frame scaled again";

    DetectEnabled = 1;
    view.FormCreate(&view);
    ASSERT_GT(MarkedPixels(view.Image1Bitmap()), 0);
    EXPECT_NE(Shown(view), clean) << "the marks show";
    EXPECT_EQ(MarkedPixels(picture), 0) << "the source's picture stays unmarked";

    DetectEnabled = 0;
    view.SetFrame(picture);
    EXPECT_EQ(MarkedPixels(view.Image1Bitmap()), 0);
    EXPECT_EQ(Shown(view), clean) << "the marks are gone from the view";
}

}  // namespace
}  // namespace vistrel::testing
