#pragma once
// The inspection report as one self-contained HTML file: nothing is fetched when it is
// opened (the style inline, the charts inline SVG, the pictures data: URIs), so it can be
// mailed or archived as it is.
//
// It shows the summary (counts, yield, time range, stations), the yield chart, the blemish
// map as a heat map with the zone's circle, and each picture as a thumbnail with its rings
// and verdict, failing ones first.

#include <QByteArray>

#include "ReportContent.h"

namespace vistrel {

// The report's HTML (UTF-8) in caption table `language`.
QByteArray HtmlReport(const ReportContent& content, int language);

}  // namespace vistrel
