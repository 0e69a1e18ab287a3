/*
 * Tests TForm2, the view that shows frames scaled to fit on black and runs detection on them. A
 * test hands the view a picture with SetFrame, may switch DetectEnabled or the inspection settings
 * on, and then calls FormCreate, the per-frame entry that inspects the current frame. The
 * detector's marks land in Image1Bitmap and the result in LastResult. Rings, the badge, the legend
 * and the zone are painted only when the widget renders, which Shown captures through grab.
 * Mouse-wheel and drag events drive the zoom state that Zoom exposes.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "AppFixture.h"
#include "CaptionTables.h"
#include "DetectionView.h"
#include "Inspection.h"
#include "InspectionOverlay.h"
#include "PictureLoader.h"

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
    // The grab renders the widget as a user sees it; RGB32 drops alpha so pixels compare against
    // qRgb.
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
    // The integer rectangle rounds 56.67 and 722.67 to 57 and 723.
    EXPECT_EQ(view.PictureRect(), QRect(57, 0, 723, 542));
    EXPECT_EQ(shown.pixel(20, 271), qRgb(0, 0, 0)) << "bar on the left";
    EXPECT_EQ(shown.pixel(815, 271), qRgb(0, 0, 0)) << "bar on the right";
    EXPECT_EQ(shown.pixel(418, 2), qRgb(90, 160, 220));
    EXPECT_EQ(shown.pixel(418, 539), qRgb(90, 160, 220));

    view.resize(400, 600);  // a tall view: bars above and below
    const QImage tall = Shown(view);
    // Here the scale is min(400/640, 600/480) = 0.625, giving 400x300 centred at y = (600 - 300) /
    // 2 = 150.
    EXPECT_EQ(view.PictureRect(), QRect(0, 150, 400, 300));
    EXPECT_EQ(tall.pixel(200, 100), qRgb(0, 0, 0));
    EXPECT_EQ(tall.pixel(200, 300), qRgb(90, 160, 220));
}

TEST_F(DetectionViewTest, MarkedPixelsShowClearlyRed) {
    TForm2 view;
    view.resize(640, 480);
    QImage picture = Solid(64, 48, qRgb(200, 200, 200));
    // The 4x4 block at (30..33, 20..23) is scaled 10 times to (300..339, 200..239), so view pixel
    // (320, 220) lies inside it; the half-transparent mark must show as opaque red, not blended
    // with the grey.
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
    view.ViewWidth = 300;
    view.ViewHeight = 200;
    // With DetectEnabled 0 no marks are painted and the bitmap keeps an 836x542 size; once
    // detection is enabled, Image1Size follows ViewWidth and ViewHeight.
    view.FormCreate(&view);
    EXPECT_EQ(MarkedPixels(view.Image1Bitmap()), 0);
    EXPECT_EQ(view.Image1Size(), QSizeF(836, 542));
    view.DetectEnabled = 1;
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
    // An equal cacheKey shows that PrepareDisplay reused its scaled image instead of scaling the
    // same picture again.
    const qint64 scaledKey = view.PrepareDisplay().cacheKey();
    view.SetFrame(picture);
    EXPECT_EQ(view.PrepareDisplay().cacheKey(), scaledKey) << "unchanged frame scaled again";

    view.DetectEnabled = 1;
    view.FormCreate(&view);
    ASSERT_GT(MarkedPixels(view.Image1Bitmap()), 0);
    EXPECT_NE(Shown(view), clean) << "the marks show";
    // Detection marks a copy, so the picture the source keeps handing over stays clean.
    EXPECT_EQ(MarkedPixels(picture), 0) << "the source's picture stays unmarked";

    view.DetectEnabled = 0;
    // With detection off, the same picture must still replace the marked bitmap, even though the
    // unchanged picture is not scaled again.
    view.SetFrame(picture);
    EXPECT_EQ(MarkedPixels(view.Image1Bitmap()), 0);
    EXPECT_EQ(Shown(view), clean) << "the marks are gone from the view";
}

TEST_F(DetectionViewTest, RingsAndBadgeOnlyWhileDetectionIsOnAndTheFrameUntouched) {
    TForm2 view;
    view.resize(640, 480);
    const QImage picture = SpotPicture();
    view.SetFrame(picture);
    view.FormCreate(&view);
    EXPECT_FALSE(view.LastResult());
    EXPECT_EQ(PixelsOf(Shown(view), kRingColour.rgb()), 0);

    view.DetectEnabled = 1;
    view.FormCreate(&view);
    ASSERT_TRUE(view.LastResult());
    EXPECT_EQ(view.LastResult()->verdict, Verdict::Fail);
    const QImage shown = Shown(view);
    EXPECT_GT(PixelsOf(shown, kRingColour.rgb()), 20) << "a ring around the spot";
    EXPECT_GT(PixelsOf(shown, kFailColour.rgb()), 200) << "the red badge";

    // The overlay is drawn over the view only: the frame holds exactly the detector's marks.
    QImage expected = picture.convertToFormat(QImage::Format_ARGB32);
    // The detector is run again on a copy with the view's own parameters; equality shows that the
    // rings and badge were never painted into Image1Bitmap.
    InspectFrame(ViewOfImage(expected), view.Parameters().GaussianBlurIdx, view.Parameters().ThresholdValue, InspectionSettings{});
    EXPECT_EQ(view.Image1Bitmap(), expected);

    view.DetectEnabled = 0;
    view.SetFrame(picture);
    view.FormCreate(&view);
    EXPECT_FALSE(view.LastResult());
    const QImage off = Shown(view);
    EXPECT_EQ(PixelsOf(off, kRingColour.rgb()), 0);
    EXPECT_EQ(PixelsOf(off, kFailColour.rgb()), 0);
}

// Counted blemishes only: the frame keeps the marks of the one counted spot and shows the
// noise unmarked; the default keeps every mark of the detector, byte for byte.
TEST_F(DetectionViewTest, CountedBlemishesOnlyLeavesTheSpotsMarksAndTheDefaultAllOfThem) {
    // The spot is 40 levels darker than the noise around 180 (standard deviation 4). Image1Bitmap
    // is later compared to `all`, so the 251 and 2 passed here must match the view's default blur
    // index and threshold.
    const QImage picture = NoisyPictureWithSpot(320, 240, 40);
    QImage all = picture;
    const InspectionResult expected = InspectFrame(ViewOfImage(all), 251, 2, InspectionSettings{});
    ASSERT_EQ(expected.counted, 1);
    ASSERT_GT(expected.blemishes.size(), 50u);
    const Blemish& spot = *std::find_if(expected.blemishes.begin(), expected.blemishes.end(),
                                        [](const Blemish& b) { return b.counted; });

    TForm2 view;
    view.resize(640, 480);
    view.DetectEnabled = 1;
    EXPECT_EQ(view.MarkPaintingInForce(), MarkPainting::All);
    view.SetFrame(picture);
    view.FormCreate(&view);
    EXPECT_EQ(view.Image1Bitmap(), all) << "the default: every mark, as the detector paints it";

    view.SetMarkPainting(MarkPainting::Counted);
    view.SetFrame(picture);
    view.FormCreate(&view);
    ASSERT_TRUE(view.LastResult());
    EXPECT_EQ(view.LastResult()->counted, 1);
    const QImage& shown = view.Image1Bitmap();
    long marked = 0;
    // Every changed pixel must be a detector mark, red at alpha 136, inside the counted spot's
    // box; their count equals the spot's area, so no mark of the noise survives.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            if (shown.pixel(x, y) == picture.pixel(x, y)) continue;
            ASSERT_EQ(shown.pixel(x, y), all.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(shown.pixel(x, y), qRgba(255, 0, 0, 136)) << x << "," << y;
            EXPECT_TRUE(x >= spot.left && x < spot.left + spot.width && y >= spot.top && y < spot.top + spot.height)
                << x << "," << y << " lies outside the spot";
            ++marked;
        }
    EXPECT_EQ(marked, spot.area);
    EXPECT_EQ(MarkedPixels(picture), 0) << "the source's picture stays unmarked";
    EXPECT_GT(PixelsOf(Shown(view), kRingColour.rgb()), 20) << "the ring of the counted spot";
}

// A light speck, looked for: cyan marks, a ring of its own colour and a legend that tells
// the colours apart; at the default polarity none of it.
TEST_F(DetectionViewTest, LightBlemishesShowCyanWithTheirRingAndTheLegend) {
    // A negative depth makes the spot 60 levels lighter than the field.
    const QImage picture = NoisyPictureWithSpot(320, 240, -60);
    TForm2 view;
    view.resize(640, 480);
    view.DetectEnabled = 1;
    auto legendPixels = [](const QImage& shown, const QColor& colour) {
        // A 280x80 region at (360, 40), in the top right of a 640x480 view.
        return PixelsOf(shown.copy(360, 40, 280, 80), colour.rgb());  // under the badge, top right
    };

    view.SetMarkPainting(MarkPainting::Counted);  // no red marks of the noise
    view.SetFrame(picture);
    view.FormCreate(&view);
    EXPECT_EQ(view.LastResult()->counted, 0) << "a light speck is not looked for by default";
    QImage shown = Shown(view);
    EXPECT_EQ(PixelsOf(shown, kLightMarkColour.rgb()), 0);
    EXPECT_EQ(PixelsOf(shown, kLightRingColour.rgb()), 0);
    EXPECT_EQ(legendPixels(shown, kDarkMarkColour), 0) << "no legend";

    InspectionSettings settings;
    settings.counting.polarity = Polarity::Light;
    view.SetInspectionSettings(settings);
    view.SetFrame(picture);
    view.FormCreate(&view);
    ASSERT_EQ(view.LastResult()->counted, 1);
    for (const Blemish& b : view.LastResult()->blemishes) EXPECT_TRUE(b.light);
    // (160, 120) is the centre of the 320x240 picture, inside the light speck.
    EXPECT_EQ(view.Image1Bitmap().pixel(160, 120), qRgba(0, 200, 255, 136)) << "the speck marked cyan";
    shown = Shown(view);
    EXPECT_GT(PixelsOf(shown, kLightRingColour.rgb()), 20) << "a ring of the light colour";
    EXPECT_EQ(PixelsOf(shown, kRingColour.rgb()), 0);
    EXPECT_GE(legendPixels(shown, kLightMarkColour), 80) << "the cyan swatch of the legend";
    EXPECT_EQ(legendPixels(shown, kDarkMarkColour), 0) << "no red line when only light blemishes are looked for";

    settings.counting.polarity = Polarity::Both;
    view.SetInspectionSettings(settings);
    view.SetFrame(picture);
    view.FormCreate(&view);
    shown = Shown(view);
    EXPECT_GE(legendPixels(shown, kLightMarkColour), 80);
    EXPECT_GE(legendPixels(shown, kDarkMarkColour), 80) << "both colours explained";
}

TEST_F(DetectionViewTest, AnInvalidReasonFromOutsideMakesThePictureInvalid) {
    TForm2 view;
    view.SetFrame(Solid(64, 48, qRgb(128, 128, 128)));  // would pass
    std::vector<std::string> reasons = {"camera settings changed"};
    // The reasons are captured by reference and read at each FormCreate, so clearing them changes
    // the next verdict.
    view.SetInvalidReasonsSource([&] { return reasons; });
    view.DetectEnabled = 1;
    view.FormCreate(&view);
    ASSERT_TRUE(view.LastResult());
    EXPECT_EQ(view.LastResult()->verdict, Verdict::Invalid);
    EXPECT_EQ(view.LastResult()->reasons, reasons);
    reasons.clear();  // the settings hold again
    view.FormCreate(&view);
    EXPECT_EQ(view.LastResult()->verdict, Verdict::Pass);
}

TEST_F(DetectionViewTest, TheZoneAndItsCentreRegionAreDrawnWhenSet) {
    TForm2 view;
    view.resize(640, 480);
    view.SetFrame(SpotPicture(640, 480));
    view.DetectEnabled = 1;
    view.FormCreate(&view);
    EXPECT_EQ(PixelsOf(Shown(view), kZoneColour.rgb()), 0) << "no zone, no circle";

    InspectionSettings settings;
    settings.zone.mode = ZoneMode::Circle;
    settings.zone.radius = 0.8;  // 192 px: the circle runs through (320 + 192, 240)
    view.SetInspectionSettings(settings);
    view.FormCreate(&view);
    const QImage shown = Shown(view);
    EXPECT_GT(PixelsOf(shown, kZoneColour.rgb()), 500);
    int onCircle = 0, onCentre = 0;
    // Checking five pixels across each expected crossing tolerates rounding of the drawn circle;
    // 96 is half of 192.
    for (int dx = -2; dx <= 2; ++dx) {
        onCircle += shown.pixel(320 + 192 + dx, 240) == kZoneColour.rgb();
        onCentre += shown.pixel(320 + 96 + dx, 240) == kZoneColour.rgb();
    }
    EXPECT_GT(onCircle, 0) << "the zone's circle";
    EXPECT_GT(onCentre, 0) << "the centre region at half the radius";
}

TEST_F(DetectionViewTest, TheSmallestBlemishGetsARingAtLeast14ViewPixelsAcross) {
    TForm2 view;
    view.resize(400, 300);
    // The 4000x3000 picture is shown at a scale of 0.1, so the 3x3 spot covers 0.3 view pixels;
    // only a minimum ring size makes it visible. Rows 130 to 169 span the view's centre at 150.
    QImage big = Solid(4000, 3000, qRgb(200, 200, 200));
    for (int y = 1500; y < 1503; ++y)
        for (int x = 2000; x < 2003; ++x) big.setPixel(x, y, qRgb(120, 120, 120));
    view.SetFrame(big);
    view.DetectEnabled = 1;
    view.FormCreate(&view);
    ASSERT_TRUE(view.LastResult());
    ASSERT_EQ(view.LastResult()->counted, 1);
    const QImage shown = Shown(view);
    int left = 400, right = -1;
    for (int x = 0; x < 400; ++x)
        for (int y = 130; y < 170; ++y)
            if (shown.pixel(x, y) == kRingColour.rgb()) left = std::min(left, x), right = std::max(right, x);
    EXPECT_GE(right - left + 1, 14);
}

TEST_F(DetectionViewTest, BadgeTextsInTheThreeLanguages) {
    InspectionResult r;
    r.verdict = Verdict::Fail;
    Blemish b;
    b.counted = true;
    // The counted blemishes have areas 41, 7 and 3; the badge gives their count and the largest,
    // 41.
    for (long area : {41, 7, 3}) b.area = area, r.blemishes.push_back(b);
    r.counted = 3;
    const char* expected[] = {"FAIL  3 blemishes, largest 41 px", "不合格  3 個瑕疵, 最大 41 像素",
                              "不合格  3 个瑕疵, 最大 41 像素"};
    for (int language = 0; language < 3; ++language) {
        EXPECT_EQ(BadgeText(r, language), QString::fromUtf8(expected[language]));
    }
    // With one blemish the text uses the singular and drops "largest".
    r.counted = 1, r.blemishes.resize(1), r.verdict = Verdict::Invalid;
    EXPECT_EQ(BadgeText(r, kLanguageEnglishUS), "INVALID  1 blemish, 41 px");
    r.counted = 0, r.blemishes.clear(), r.verdict = Verdict::Pass;
    EXPECT_EQ(BadgeText(r, kLanguageEnglishUS), "PASS  0 blemishes, largest 0 px");
}

void Wheel(TForm2& view, QPointF at, int notches) {
    // An angle delta of 120 per notch is one standard wheel step.
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
}

TEST_F(DetectionViewTest, ZoomKeepsThePicturePointUnderThePointerAndPansAndResets) {
    TForm2 view;
    view.resize(836, 542);
    view.SetFrame(Solid(640, 480, qRgb(90, 160, 220)));
    Shown(view);
    const QPointF pointer(400, 260);
    const QPointF under = view.Zoom().ToPicture(pointer);
    Wheel(view, pointer, 3);
    // Each notch multiplies the factor by 1.25, so three notches give 1.953125, and the picture
    // point under the pointer stays put.
    EXPECT_NEAR(view.Zoom().Factor(), 1.25 * 1.25 * 1.25, 1e-9);
    const QPointF after = view.Zoom().ToPicture(pointer);
    EXPECT_NEAR(after.x(), under.x(), 1e-9);
    EXPECT_NEAR(after.y(), under.y(), 1e-9);

    // A drag of (30, 20) moves the picture with the pointer.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 260));
    QTest::mouseMove(&view, QPoint(430, 280));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(430, 280));
    // After a drag of (30, 20), the same picture point must now lie under the pointer's new
    // position.
    const QPointF dragged = view.Zoom().ToPicture(QPointF(430, 280));
    EXPECT_NEAR(dragged.x(), under.x(), 1e-9);
    EXPECT_NEAR(dragged.y(), under.y(), 1e-9);

    // New frames of the same size keep the zoom; another size returns to the fit.
    view.SetFrame(Solid(640, 480, qRgb(10, 20, 30)));
    Shown(view);
    EXPECT_TRUE(view.Zoom().Zoomed());
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(view.Zoom().Zoomed());
    // The zoom made by these two notches must be dropped when the next frame has another size.
    Wheel(view, pointer, 2);
    view.SetFrame(Solid(320, 240, qRgb(10, 20, 30)));
    Shown(view);
    EXPECT_FALSE(view.Zoom().Zoomed());

    Wheel(view, pointer, 100);  // no further than 32 view pixels a picture pixel
    EXPECT_DOUBLE_EQ(view.Zoom().Scale(), ViewZoom::kMaxScale);
    // Zooming out stops at the fit; it goes no smaller.
    Wheel(view, pointer, -100);
    EXPECT_FALSE(view.Zoom().Zoomed());
}

TEST_F(DetectionViewTest, ZoomedInAPictureElementIsASharpBlock) {
    TForm2 view;
    view.resize(200, 200);
    QImage picture = Solid(20, 20, qRgb(200, 200, 200));
    picture.setPixel(10, 10, qRgb(0, 0, 255));
    view.SetFrame(picture);
    Shown(view);
    // The 20x20 picture fits at 10 view pixels per picture pixel, and 100 notches reach the
    // 32-pixel maximum, so the blue pixel becomes a 32 x 32 block.
    Wheel(view, QPointF(105, 105), 100);
    const QImage shown = Shown(view);
    // The blue pixel fills a 32 x 32 block, with no blended edge colours.
    int blue = 0, other = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            if (c == qRgb(0, 0, 255)) ++blue;
            else if (c != qRgb(200, 200, 200) && qAlpha(c) == 255 && y < shown.height() - 30) ++other;
        }
    EXPECT_EQ(blue, 32 * 32);
    EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace vistrel::testing
