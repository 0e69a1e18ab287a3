#pragma once
// The report's pictures as inline SVG: the yield chart, the blemish map and a thumbnail
// with its rings. SVG text is written here directly: a handful of shapes, and it needs no
// GUI application or fonts, so the batch inspector can write it too.

#include <QString>

#include "ReportContent.h"

namespace vistrel {

// The yield chart, `width` x `height` pixels: 0..100 % up, the buckets across, all
// stations in black and each station in its colour (StationColour), with a legend.
QString YieldChartSvg(const YieldSeries& series, int width, int height, int language);

// The blemish map as a heat map `side` pixels square, the zone's circle over it, each
// cell's count in its tooltip.
QString BlemishMapSvg(const BlemishMap& map, int side, int language);

// The thumbnail (as a data: URI) with the zone's circle and a ring around every counted
// blemish, or a gray box when there is no picture.
QString ThumbnailSvg(const ReportPicture& picture, int language);

}  // namespace vistrel
