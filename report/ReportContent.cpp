/*
 * Builds a report's content from a list of inspections. One pass counts verdicts, collects one
 * tally per result for the yield series, gathers the station names and fills the blemish map. The
 * pictures are then ordered failing first and cut to the limit, and only after that does the
 * caller's function make their thumbnails. MakeReportThumbnail turns a picture into the embedded
 * JPEG, and RingDiameter sizes the rings that the report and the picture window draw around
 * blemishes.
 */
#include "ReportContent.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <set>

namespace vistrel {

double RingDiameter(const ReportBlemish& blemish) {
    // The diameter of the circle whose area is the blemish's, with areas below 1 taken as 1, plus
    // a pixel each side. Example: area 100 gives 2·sqrt(100/π) ≈ 11.28, plus 2 ≈ 13.28.
    return 2.0 * std::sqrt(double(std::max(blemish.area, 1L)) / M_PI) + 2.0;
}

ReportThumbnail MakeReportThumbnail(const QImage& picture, int width) {
    if (picture.isNull()) return {};
    // A picture no wider than `width` keeps its size. Converting to RGB32 drops any alpha before
    // the JPEG is encoded at quality 85.
    const QImage small = (picture.width() <= width ? picture : picture.scaledToWidth(width, Qt::SmoothTransformation))
                             .convertToFormat(QImage::Format_RGB32);
    ReportThumbnail thumbnail;
    QBuffer buffer(&thumbnail.jpeg);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPEG", 85);
    thumbnail.size = small.size();
    return thumbnail;
}

namespace {

// Sort key for SortFailingFirst: fail 0, invalid 1, pass 3, and any other word 2, so unknown
// verdicts sort with errors.
int FailingRank(const QString& verdict) {
    if (verdict == QLatin1String("fail")) return 0;
    if (verdict == QLatin1String("invalid")) return 1;
    if (verdict == QLatin1String("pass")) return 3;
    return 2;  // error
}

}  // namespace

void SortFailingFirst(std::vector<ReportPicture>& pictures) {
    // stable_sort keeps the given order within each rank.
    std::stable_sort(pictures.begin(), pictures.end(), [](const ReportPicture& a, const ReportPicture& b) {
        return FailingRank(a.inspection.verdict) < FailingRank(b.inspection.verdict);
    });
}

ReportContent MakeReportContent(const std::vector<ReportInspection>& inspections, YieldBucket bucket, int mapCells,
                                const std::function<ReportThumbnail(const ReportInspection&)>& thumbnail, int maxPictures) {
    ReportContent content;
    content.made = QDateTime::currentDateTime();
    content.map = BlemishMap(mapCells);
    std::vector<VerdictTally> tallies;
    std::set<QString> stations;
    for (const ReportInspection& i : inspections) {
        content.counts.Add(i.verdict);
        tallies.push_back({i.savedUtc, i.station, i.verdict, 1});
        stations.insert(i.station);
        for (const ReportBlemish& b : i.blemishes) content.map.Add(b.fx, b.fy);
        // Both at 0 marks a range with no result yet, so the first result seeds it; min and max
        // then widen it.
        if (content.firstUtc == 0 && content.lastUtc == 0) content.firstUtc = content.lastUtc = i.savedUtc;
        content.firstUtc = std::min(content.firstUtc, i.savedUtc);
        content.lastUtc = std::max(content.lastUtc, i.savedUtc);
    }
    content.stations = QStringList(stations.begin(), stations.end());
    content.yield = MakeYieldSeries(tallies, bucket);

    // Choose which pictures to show before making any thumbnail: reading pictures is the
    // slow part.
    std::vector<ReportPicture> chosen;
    for (const ReportInspection& i : inspections) chosen.push_back({i, {}});
    SortFailingFirst(chosen);
    // Pictures are cut only after sorting, so failing ones are kept first. Example: 1200 results
    // with the default 1000 keep the first 1000 in rank order and leave 200 out.
    if (int(chosen.size()) > maxPictures) {
        content.picturesLeftOut = long(chosen.size()) - maxPictures;
        chosen.resize(std::size_t(std::max(0, maxPictures)));
    }
    // An empty function leaves every thumbnail null, which ThumbnailSvg draws as a gray box.
    for (ReportPicture& p : chosen)
        if (thumbnail) p.thumbnail = thumbnail(p.inspection);
    content.pictures = std::move(chosen);
    return content;
}

}  // namespace vistrel
