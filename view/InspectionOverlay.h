#pragma once
// What the detection view draws over the picture while detection is on: a ring around
// every counted blemish (yellow for a dark one, magenta for a light one), the inspection
// zone and its centre region, the result badge and, when light blemishes are looked for,
// a legend of the two mark colours under it. The frame bitmap itself is never touched.

#include <QPainter>
#include <QRectF>
#include <functional>
#include <vector>

#include "InspectionResult.h"
#include "InspectionSettings.h"

namespace vistrel {

// Smallest ring drawn, in view pixels across, whatever the scale.
inline constexpr double kMinRingDiameter = 14.0;
// Most rings drawn in one paint: the largest blemishes in view.
inline constexpr int kMaxRings = 100;

inline const QColor kRingColour{255, 220, 0};
inline const QColor kLightRingColour{255, 60, 255};
// The marks as the view shows them (their alpha is not shown): dark blemishes red, light
// ones cyan (BlemishDetector.h).
inline const QColor kDarkMarkColour{255, 0, 0};
inline const QColor kLightMarkColour{0, 200, 255};
inline const QColor kZoneColour{0, 200, 255};
inline const QColor kPassColour{0, 150, 60};
inline const QColor kFailColour{200, 30, 30};
inline const QColor kInvalidColour{235, 160, 0};

// `toView` maps picture coordinates to the view, `scale` is view pixels per picture pixel,
// `view` the view's area, `centreFraction` the centre region's share of the zone's radius,
// `language` the caption table of the badge and the legend, `polarity` the blemishes the
// result was looked for.
void DrawInspectionOverlay(QPainter& painter, const InspectionResult& result,
                           const std::function<QPointF(QPointF)>& toView, double scale, const QRectF& view,
                           double centreFraction, int language, Polarity polarity = Polarity::Dark);

// The badge's text in caption table `language`, e.g. "FAIL  3 blemishes, largest 41 px".
QString BadgeText(const InspectionResult& result, int language);

// One line of the legend: a mark colour and what it stands for.
struct LegendLine {
    QColor colour;
    QString text;
};
// The legend for blemishes looked for with `polarity`, in caption table `language`: none
// for dark ones only (red is the only colour then), else a line for each colour that
// can show.
std::vector<LegendLine> MarkLegend(Polarity polarity, int language);

}  // namespace vistrel
