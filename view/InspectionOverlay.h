#pragma once
// What the detection view draws over the picture while detection is on: a ring around
// every counted blemish, the inspection zone and its centre region, and the result
// badge. The frame bitmap itself is never touched.

#include <QPainter>
#include <QRectF>
#include <functional>

#include "InspectionResult.h"

namespace vistrel {

// Smallest ring drawn, in view pixels across, whatever the scale.
inline constexpr double kMinRingDiameter = 14.0;
// Most rings drawn in one paint: the largest blemishes in view.
inline constexpr int kMaxRings = 100;

inline const QColor kRingColour{255, 220, 0};
inline const QColor kZoneColour{0, 200, 255};
inline const QColor kPassColour{0, 150, 60};
inline const QColor kFailColour{200, 30, 30};
inline const QColor kInvalidColour{235, 160, 0};

// `toView` maps picture coordinates to the view, `scale` is view pixels per picture pixel,
// `view` the view's area, `centreFraction` the centre region's share of the zone's radius,
// `language` the caption table of the badge.
void DrawInspectionOverlay(QPainter& painter, const InspectionResult& result,
                           const std::function<QPointF(QPointF)>& toView, double scale, const QRectF& view,
                           double centreFraction, int language);

// The badge's text in caption table `language`, e.g. "FAIL  3 blemishes, largest 41 px".
QString BadgeText(const InspectionResult& result, int language);

}  // namespace vistrel
