#include "HtmlReport.h"

#include <QColor>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "CaptionTables.h"
#include "InspectionOverlay.h"
#include "ReportSvg.h"

using namespace vistrel;

namespace {

ReportInspection Inspection(const QString& id, const QString& verdict, std::vector<ReportBlemish> blemishes = {}) {
    ReportInspection r;
    r.id = id;
    r.savedUtc = QDateTime(QDate(2026, 12, 1), QTime(10, 0)).toMSecsSinceEpoch() + id.toLongLong() * 60'000;
    r.station = "S1";
    r.serial = "SN-" + id;
    r.source = id + ".png";
    r.verdict = verdict;
    r.counted = int(blemishes.size());
    r.width = 400;
    r.height = 300;
    r.zone = ZoneCircle{200, 150, 140};
    r.blemishes = std::move(blemishes);
    return r;
}

ReportThumbnail GrayThumbnail(const ReportInspection&) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(150, 150, 150));
    return MakeReportThumbnail(picture);
}

TEST(ReportColours, TheRingsAndTheZoneHaveTheDetectionViewsColours) {
    EXPECT_EQ(kReportRingColour, kRingColour);
    EXPECT_EQ(kReportZoneColour, kZoneColour);
}

TEST(HtmlReport, IsOneFileThatFetchesNothing) {
    const std::vector<ReportInspection> inspections = {Inspection("1", "pass"),
                                                       Inspection("2", "fail", {{250, 100, 0.36, -0.36, 20}})};
    const QString html = QString::fromUtf8(
        HtmlReport(MakeReportContent(inspections, YieldBucket::Hour, 20, GrayThumbnail), kLanguageEnglishUS));
    EXPECT_FALSE(html.contains("http:", Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains("https:", Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains("<link", Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains("<script", Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains("url(", Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(QRegularExpression(R"(\bsrc\s*=)")));
    // Every picture is embedded: each href is a data: URI of a JPEG that Qt reads back.
    const QRegularExpression href(R"re(href="([^"]*)")re");
    int images = 0;
    for (auto m = href.globalMatch(html); m.hasNext();) {
        const QString uri = m.next().captured(1);
        ASSERT_TRUE(uri.startsWith("data:image/jpeg;base64,")) << uri.left(60).toStdString();
        const QImage decoded = QImage::fromData(QByteArray::fromBase64(uri.mid(23).toLatin1()), "JPEG");
        EXPECT_EQ(decoded.width(), kThumbnailWidth);
        ++images;
    }
    EXPECT_EQ(images, 2);
}

TEST(HtmlReport, ShowsFailingPicturesFirstWithARingPerCountedBlemishAndTheCounts) {
    const std::vector<ReportInspection> inspections = {
        Inspection("1", "pass"), Inspection("2", "error"), Inspection("3", "invalid"),
        Inspection("4", "fail", {{250, 100, 0.36, -0.36, 20}, {100, 200, -0.7, 0.36, 5}}), Inspection("5", "pass")};
    const QString html = QString::fromUtf8(
        HtmlReport(MakeReportContent(inspections, YieldBucket::Hour, 20, GrayThumbnail), kLanguageEnglishUS));
    // The figures in order of their serial numbers' appearance.
    QStringList order;
    for (auto m = QRegularExpression("SN-(\\d)").globalMatch(html); m.hasNext();) order << m.next().captured(1);
    EXPECT_EQ(order, (QStringList{"4", "3", "2", "1", "5"}));
    // Two rings in the ring colour, both in the failing picture's figure, at its scale (0.8).
    const QString ring = kReportRingColour.name();
    EXPECT_EQ(html.count(ring), 2);
    const qsizetype failing = html.indexOf("SN-4");
    const qsizetype figureStart = html.lastIndexOf("<figure", failing);
    EXPECT_GT(html.indexOf(ring, figureStart), figureStart);
    EXPECT_LT(html.indexOf(ring, figureStart), failing);
    EXPECT_TRUE(html.contains("cx=\"200.0\" cy=\"80.0\""));  // (250, 100) x 0.8
    // The summary: 5 inspections, yield 2 / (2 + 1 + 1) (the error is left out).
    EXPECT_TRUE(html.contains("<th>Inspections</th><td>5</td>"));
    EXPECT_TRUE(html.contains("<th>Yield</th><td>50.0 %</td>"));
}

TEST(HtmlReport, WritesTextsEscapedAndInTheChosenLanguage) {
    ReportInspection odd = Inspection("1", "fail");
    odd.serial = "<b>&\"x\"</b>";
    odd.station = "Line <1>";
    const QString html =
        QString::fromUtf8(HtmlReport(MakeReportContent({odd}, YieldBucket::Day, 20, {}), kLanguageChineseTaiwan));
    EXPECT_FALSE(html.contains("<b>&"));
    EXPECT_TRUE(html.contains("&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;"));
    EXPECT_FALSE(html.contains("Line <1>"));
    EXPECT_TRUE(html.contains(QString::fromUtf8("檢測報告")));
    EXPECT_TRUE(html.contains(QString::fromUtf8("無影像")));  // no thumbnail: the gray box says so
}

TEST(HtmlReport, TheMapHasACellPerPlaceWithItsCountAndTheZoneCircle) {
    BlemishMap map(4);
    map.Add(0.9, -0.9);
    map.Add(0.9, -0.9);
    const QString svg = BlemishMapSvg(map, 200, kLanguageEnglishUS);
    EXPECT_EQ(svg.count("<rect"), 16);
    // Top right cell: the fullest colour and its count.
    EXPECT_TRUE(svg.contains(QString("x=\"150.0\" y=\"0.0\" width=\"50.0\" height=\"50.0\" fill=\"%1\"><title>2 blemishes")
                                 .arg(HeatColour(2, 2).name())))
        << svg.toStdString();
    EXPECT_TRUE(svg.contains("<circle cx=\"100.0\" cy=\"100.0\""));
}

}  // namespace
