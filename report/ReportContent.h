#pragma once
// What a report of inspections holds: the results themselves, as the batch inspector has
// them in memory or the results database gives them, and what is worked out of them
// (the counts, the yield over time, the blemish map).

#include <QColor>
#include <QDateTime>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "BlemishMap.h"
#include "InspectionResult.h"
#include "YieldSeries.h"

namespace vistrel {

// The ring around a counted blemish and the zone's circle, in the detection view's
// colours (InspectionOverlay.h; the report cannot include the view, which is on its
// floor; a test holds the two the same).
inline const QColor kReportRingColour{255, 220, 0};
inline const QColor kReportZoneColour{0, 200, 255};

// A counted blemish of a result.
struct ReportBlemish {
    double x = 0, y = 0;    // centroid, picture pixels
    double fx = 0, fy = 0;  // centroid as fractions of the zone (ResultsSchema.h)
    long area = 0;          // pixels
};

// One inspection's result, as the report and the results window show it.
struct ReportInspection {
    QString id;
    qint64 savedUtc = 0;    // ms since 1970 UTC
    QString station, operatorName, serial, source;
    QString verdict;        // "pass", "fail", "invalid", "error"
    int counted = 0;
    long largest = 0;
    int width = 0, height = 0;
    std::optional<ZoneCircle> zone;
    std::vector<ReportBlemish> blemishes;  // the counted ones
    QString picturePath;    // the picture to show, or empty
};

// The ring's diameter around `blemish` in picture pixels: the blemish's own size (as
// the circle of its area) and a pixel of room on each side.
double RingDiameter(const ReportBlemish& blemish);

// A picture reduced to the report's width, kept as the JPEG the report embeds (a few
// ten kB where the pixels would take some hundred).
struct ReportThumbnail {
    QByteArray jpeg;        // empty: no picture
    QSize size;
    bool IsNull() const { return jpeg.isEmpty(); }
};

struct ReportPicture {
    ReportInspection inspection;
    ReportThumbnail thumbnail;
};

struct ReportContent {
    QString title;                    // empty: the language's "Inspection report"
    QDateTime made;
    VerdictCounts counts;
    qint64 firstUtc = 0, lastUtc = 0; // the time range; both 0 when there is no result
    QStringList stations;             // sorted; "" for results without a station
    YieldSeries yield;
    BlemishMap map;
    std::vector<ReportPicture> pictures;  // the pictures shown (HtmlReport orders them)
    long picturesLeftOut = 0;             // results beyond those, not shown
};

// Width of a report's thumbnails in pixels.
inline constexpr int kThumbnailWidth = 320;

// `picture` reduced to `width` pixels across (never enlarged), smoothly; null for a null
// picture.
ReportThumbnail MakeReportThumbnail(const QImage& picture, int width = kThumbnailWidth);

// The content of a report of `inspections` (every one counted, the map of all their
// counted blemishes); the pictures of at most `maxPictures` of them, failing ones first,
// with the thumbnails `thumbnail` gives.
ReportContent MakeReportContent(const std::vector<ReportInspection>& inspections, YieldBucket bucket, int mapCells,
                                const std::function<ReportThumbnail(const ReportInspection&)>& thumbnail,
                                int maxPictures = 1000);

// Failing results first, then invalid, errors, passing ones; the order given within each.
void SortFailingFirst(std::vector<ReportPicture>& pictures);

}  // namespace vistrel
