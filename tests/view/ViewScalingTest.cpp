// The picture at the view's size: the mean of the pixels each view pixel covers, so that
// a one-pixel mark of a large camera frame still shows, and close to Qt's smooth
// transformation of the whole picture.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>

#include "ViewScaling.h"

namespace vistrel {
namespace {

// A lens picture's kind of content: smooth shading in every channel.
QImage Shading(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width(), v = double(y) / size.height();
            picture.setPixel(x, y, qRgb(int(40 + 180 * u), int(200 - 150 * v), int(128 + 100 * std::sin(6 * u + 4 * v))));
        }
    return picture;
}

TEST(ViewScaling, ReductionsKeepEveryMarkAndStayCloseToTheWholeSmoothTransformation) {
    const struct {
        QSize picture, view;
    } cases[] = {
        {{3840, 2160}, {836, 470}},  // a 4K camera frame in the window's view: two halvings first
        {{1920, 1080}, {836, 470}},  // one halving
        {{1280, 720}, {836, 470}},   // none
        {{1921, 1081}, {836, 470}},  // odd sizes do not halve exactly: none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.width());
        QImage picture = Shading(c.picture);
        // A one-pixel red mark in a dark field.
        for (int y = 600; y < 640 && y < c.picture.height(); ++y)
            for (int x = 600; x < 640; ++x) picture.setPixel(x, y, qRgb(0, 0, 0));
        picture.setPixel(617, 617, qRgb(255, 0, 0));

        const QImage shown = ScaleForView(picture, c.view);
        ASSERT_EQ(shown.size(), c.view);
        EXPECT_EQ(shown.format(), QImage::Format_RGB32);
        const QImage whole = picture.scaled(c.view, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < c.view.height(); ++y)
            for (int x = 0; x < c.view.width(); ++x)
                difference += std::abs(qRed(shown.pixel(x, y)) - qRed(whole.pixel(x, y))) +
                              std::abs(qGreen(shown.pixel(x, y)) - qGreen(whole.pixel(x, y))) +
                              std::abs(qBlue(shown.pixel(x, y)) - qBlue(whole.pixel(x, y)));
        EXPECT_LT(difference / (3.0 * c.view.width() * c.view.height()), 1.0);

        // The mark's share of red lands in the view pixel over it.
        const double scale = double(c.view.width()) / c.picture.width();
        const QPoint over(int(617.5 * scale), int(617.5 * double(c.view.height()) / c.picture.height()));
        int red = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) red = std::max(red, qRed(shown.pixel(over + QPoint(dx, dy))));
        EXPECT_GT(red, 255.0 * scale * scale / 2) << "the mark vanished";
    }
}

TEST(ViewScaling, EachHalvingIsTheMeanOfTwoByTwoPixels) {
    QImage picture(4, 2, QImage::Format_RGB32);
    const QRgb pixels[2][4] = {{qRgb(0, 10, 255), qRgb(4, 20, 255), qRgb(100, 0, 1), qRgb(100, 0, 1)},
                               {qRgb(8, 30, 255), qRgb(12, 40, 251), qRgb(100, 0, 3), qRgb(100, 0, 3)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixel(x, y, pixels[y][x]);
    const QImage shown = ScaleForView(picture, {2, 1});
    ASSERT_EQ(shown.size(), QSize(2, 1));
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, qRgb(6, 25, 254) & 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(1, 0) & 0xFFFFFF, qRgb(100, 0, 2) & 0xFFFFFFu);
}

TEST(ViewScaling, ALargePictureHalvedInBandsIsTheMeanEverywhere) {
    // Tall enough to be halved in two bands of rows at once; every row pair checked. The
    // box filter averages pairs of averages, so it may round one level off the exact mean.
    const QSize size(640, 1202);
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) picture.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256));
    const QImage shown = ScaleForView(picture, size / 2);
    ASSERT_EQ(shown.size(), size / 2);
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = picture.pixel(2 * x, 2 * y), b = picture.pixel(2 * x + 1, 2 * y),
                       c = picture.pixel(2 * x, 2 * y + 1), d = picture.pixel(2 * x + 1, 2 * y + 1);
            const QRgb p = shown.pixel(x, y);
            for (int shift : {16, 8, 0}) {
                const auto channel = [shift](QRgb v) { return int(v >> shift) & 0xFF; };
                worst = std::max(worst, std::abs(4 * channel(p) - (channel(a) + channel(b) + channel(c) + channel(d))));
            }
        }
    EXPECT_LE(worst, 4 + 2);  // within one level (4 quarter levels) of the exact mean, rounding included
}

}  // namespace
}  // namespace vistrel
