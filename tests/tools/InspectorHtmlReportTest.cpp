// vistrel-inspect --html FILE as a user runs it, and the report as a browser shows it:
// a headless Chromium takes a screenshot, whose pixels must show the heat map and the
// rings on the failing picture's thumbnail where they belong.
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

#include <gtest/gtest.h>

#include "BlemishMap.h"
#include "QtPrint.h"
#include "ReportContent.h"

using namespace vistrel;

namespace {

// Dark spots (radius 4) on gray 150, 400 x 300.
const QPoint kSpots[] = {{100, 80}, {300, 200}, {200, 150}};

QImage Picture(bool spots) {
    QImage picture(400, 300, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            bool dark = false;
            if (spots)
                for (QPoint s : kSpots) dark = dark || (x - s.x()) * (x - s.x()) + (y - s.y()) * (y - s.y()) < 16;
            picture.scanLine(y)[x] = dark ? 40 : 150;
        }
    return picture;
}

QByteArray Digest(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

struct InspectorRun {
    int exitCode = -1;
    QString output;
};

InspectorRun Inspect(const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(VISTREL_INSPECT, arguments);
    if (!process.waitForFinished(120000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// The bounding box of the pixels `match` accepts, within `area`.
std::optional<QRect> Bounds(const QImage& image, const QRect& area, const std::function<bool(QColor)>& match) {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixelColor(x, y))) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool Near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class InspectorHtmlReport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(Picture(true).save(dir.filePath("a.png")));
        ASSERT_TRUE(Picture(false).save(dir.filePath("b.png")));
    }
    QTemporaryDir dir;
};

TEST_F(InspectorHtmlReport, IsNeverWrittenOverAnInputNorOverTheReport) {
    const QByteArray before = Digest(dir.filePath("a.png"));
    const InspectorRun overInput = Inspect({"--html", "a.png", "a.png", "b.png"}, dir.path());
    EXPECT_EQ(overInput.exitCode, 2) << overInput.output.toStdString();
    EXPECT_TRUE(overInput.output.contains("HTML report would replace the input")) << overInput.output.toStdString();
    EXPECT_EQ(Digest(dir.filePath("a.png")), before);
    const InspectorRun overReport = Inspect({"--html", "r.json", "--report", "r.json", "a.png"}, dir.path());
    EXPECT_EQ(overReport.exitCode, 2) << overReport.output.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("r.json")));
}

TEST_F(InspectorHtmlReport, ABrowserShowsTheHeatMapAndTheRingsOnTheFailingThumbnail) {
    const InspectorRun run = Inspect({"--html", "report.html", "b.png", "a.png"}, dir.path());
    ASSERT_EQ(run.exitCode, 3) << run.output.toStdString();  // a fails
    ASSERT_TRUE(QFile::exists(dir.filePath("report.html")));

    const QString chromium = QStandardPaths::findExecutable("chromium");
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is not installed (scripts/install-deps.sh installs it)";
    // Chromium as root: no sandbox; a home and a profile of its own, so that nothing of
    // the machine's user is read or written.
    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.filePath("home"));
    QDir(dir.path()).mkpath("home");
    browser.setProcessEnvironment(environment);
    const QString shot = dir.filePath("shot.png");
    browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                             "--force-device-scale-factor=1", "--user-data-dir=" + dir.filePath("profile"),
                             "--screenshot=" + shot, "--window-size=1100,1400",
                             QUrl::fromLocalFile(dir.filePath("report.html")).toString()});
    ASSERT_TRUE(browser.waitForFinished(120000)) << "chromium did not finish";
    ASSERT_TRUE(QFile::exists(shot)) << browser.readAllStandardError().toStdString();
    const QImage image = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(1100, 1400));
    const QRect all = image.rect();

    // The heat map: three cells of one blemish each, the fullest colour, each a solid
    // square; the zone's circle around them.
    const QColor fullest = HeatColour(1, 1);
    const std::optional<QRect> cells = Bounds(image, all, [&](QColor c) { return c == fullest; });
    ASSERT_TRUE(cells) << "no heat map cell in the screenshot";
    const std::optional<QRect> circle =
        Bounds(image, all, [&](QColor c) { return Near(c, kReportZoneColour, 40) && c.blue() > 200 && c.red() < 80; });
    ASSERT_TRUE(circle) << "no zone circle";
    EXPECT_TRUE(circle->contains(*cells));
    EXPECT_NEAR(circle->width(), 300, 6);  // the map is 300 px square
    EXPECT_NEAR(circle->height(), 300, 6);
    // The empty cells around them are the empty colour.
    EXPECT_EQ(image.pixelColor(circle->center() + QPoint(4, 4)), fullest);  // the blemish at the picture's centre
    EXPECT_EQ(image.pixelColor(circle->left() + 20, circle->top() + 20), HeatColour(0, 1));

    // The thumbnails: gray 150 pictures below the map, 320 x 240; the failing one first
    // (left), with a ring in the ring colour around each spot at 0.8 of its place.
    // The first thumbnail's top left: where the first run of 300 gray pixels starts (text
    // has gray pixels too, never so many in a row).
    std::optional<QPoint> corner;
    for (int y = circle->bottom() + 1; y < image.height() && !corner; ++y)
        for (int x = 0, run = 0; x < image.width(); ++x) {
            run = Near(image.pixelColor(x, y), QColor(150, 150, 150), 3) ? run + 1 : 0;
            if (run == 300) {
                corner = QPoint(x - 299, y);
                break;
            }
        }
    ASSERT_TRUE(corner) << "no thumbnail";
    const QRect first(*corner, QSize(320, 240));
    const std::optional<QRect> thumbnails =
        Bounds(image, QRect(first.topLeft(), QSize(image.width() - first.left(), 240)),
               [](QColor c) { return Near(c, QColor(150, 150, 150), 3); });
    ASSERT_TRUE(thumbnails);
    EXPECT_GE(thumbnails->width(), 2 * 320) << "two thumbnails side by side";
    for (QPoint spot : kSpots) {
        const QPoint centre = first.topLeft() + spot * 0.8;
        const std::optional<QRect> ring = Bounds(image, QRect(centre - QPoint(12, 12), QSize(25, 25)),
                                                 [](QColor c) { return Near(c, kReportRingColour, 30); });
        ASSERT_TRUE(ring) << "no ring around (" << spot.x() << ", " << spot.y() << ")";
        EXPECT_NEAR(ring->center().x(), centre.x(), 2);
        EXPECT_NEAR(ring->center().y(), centre.y(), 2);
    }
    // None on the passing picture beside it.
    const QRect second(first.topRight() + QPoint(1, 0), QSize(thumbnails->right() - first.right(), 240));
    EXPECT_FALSE(Bounds(image, second, [](QColor c) { return Near(c, kReportRingColour, 30); }));
}

}  // namespace
