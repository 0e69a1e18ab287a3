/*
 * Writes the report's graphics as SVG text. The yield chart has a grid, time labels, one line per
 * station and a black line for all stations. The blemish map is a grid of heat-coloured cells with
 * the zone circle over it. A thumbnail is an embedded JPEG with the zone circle and blemish rings,
 * scaled from the saved picture's pixels. Small helpers format numbers to one decimal and colours
 * as #rrggbb, and escape text for the markup.
 */
#include "ReportSvg.h"

#include <algorithm>
#include <cmath>

#include "ResultsTexts.h"

namespace vistrel {

namespace {

// Fixed one decimal keeps coordinates short and independent of the locale.
QString Num(double v) { return QString::number(v, 'f', 1); }
QString Colour(const QColor& c) { return c.name(QColor::HexRgb); }
QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// Day buckets show month and day; hour buckets add the whole hour.
QString BucketLabel(const QDateTime& start, YieldBucket bucket) {
    return start.toString(bucket == YieldBucket::Day ? QStringLiteral("MM-dd") : QStringLiteral("MM-dd HH:00"));
}

// One line of the chart: polylines through the buckets that have a yield, broken where
// one has none, and a dot on each point while there are few.
QString SeriesLines(const std::vector<VerdictCounts>& counts, const QColor& colour, double strokeWidth,
                    const std::function<double(std::size_t)>& xOf, const std::function<double(double)>& yOf) {
    QString svg;
    QString points;
    auto flush = [&] {
        if (!points.isEmpty())
            svg += QString("<polyline fill=\"none\" stroke=\"%1\" stroke-width=\"%2\" points=\"%3\"/>")
                       .arg(Colour(colour), Num(strokeWidth), points.trimmed());
        points.clear();
    };
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const std::optional<double> yield = counts[i].Yield();
        // A bucket without a yield closes the current polyline, so the line breaks across the gap
        // instead of bridging it.
        if (!yield) {
            flush();
            continue;
        }
        points += Num(xOf(i)) + "," + Num(yOf(*yield)) + " ";
        // Dots only up to 60 buckets. Their tooltip shows the yield, then pass / judged, filled by
        // the chained arg calls: example 45 of 50 gives "90.0 % 45 / 50".
        if (counts.size() <= 60)
            svg += QString("<circle cx=\"%1\" cy=\"%2\" r=\"2.5\" fill=\"%3\"><title>%4 %5 / %6</title></circle>")
                       .arg(Num(xOf(i)), Num(yOf(*yield)), Colour(colour), QString::number(*yield * 100, 'f', 1) + " %")
                       .arg(counts[i].pass)
                       .arg(counts[i].Judged());
    }
    // Emits the last run of points.
    flush();
    return svg;
}

}  // namespace

QString YieldChartSvg(const YieldSeries& series, int width, int height, int language) {
    // The wide bottom margin holds both the time labels and the legend.
    const double left = 44, right = 12, top = 12, bottom = 62;
    const double plotW = width - left - right, plotH = height - top - bottom;
    const std::size_t n = series.starts.size();
    // Each bucket sits in the middle of its equal share of the plot width; n of 0 is taken as 1 so
    // nothing divides by zero. Example: width 600 gives plotW 544, and with 4 buckets bucket 0
    // lands at 44 + 0.5·136 = 112.
    auto xOf = [&](std::size_t i) { return left + (double(i) + 0.5) * plotW / double(std::max<std::size_t>(n, 1)); };
    // SVG y grows downward, so yield 1 maps to the top margin and 0 to the plot's bottom.
    auto yOf = [&](double yield) { return top + (1.0 - yield) * plotH; };

    QString svg = QString("<svg class=\"chart\" width=\"%1\" height=\"%2\" "
                          "viewBox=\"0 0 %1 %2\" font-family=\"sans-serif\" font-size=\"11\">")
                      .arg(width)
                      .arg(height);
    svg += QString("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"#ffffff\"/>").arg(width).arg(height);
    // Grid lines and labels at 0, 25, 50, 75 and 100 %.
    for (int percent = 0; percent <= 100; percent += 25) {
        const double y = yOf(percent / 100.0);
        svg += QString("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#d8d8d8\"/>")
                   .arg(Num(left), Num(y), Num(left + plotW));
        svg += QString("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3 %</text>").arg(Num(left - 4), Num(y + 4)).arg(percent);
    }
    // At most about six time labels, step = ceil(n / 6). Example: 20 buckets give step 4, so
    // labels at buckets 0, 4, 8, 12 and 16.
    const std::size_t step = std::max<std::size_t>(1, (n + 5) / 6);
    for (std::size_t i = 0; i < n; i += step)
        svg += QString("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\">%3</text>")
                   .arg(Num(xOf(i)), Num(top + plotH + 16), Escaped(BucketLabel(series.starts[i], series.bucket)));

    int index = 0;
    QString legend;
    double legendX = left;
    // Legend entries run left to right along the bottom. Each advances by 28 plus 7 per character
    // of its name, an estimate for 11-pixel text.
    auto legendEntry = [&](const QString& name, const QColor& colour) {
        legend += QString("<rect x=\"%1\" y=\"%2\" width=\"12\" height=\"4\" fill=\"%3\"/>")
                      .arg(Num(legendX), Num(height - 18.0), Colour(colour));
        legend += QString("<text x=\"%1\" y=\"%2\">%3</text>").arg(Num(legendX + 16), Num(height - 12.0), Escaped(name));
        legendX += 28 + 7 * name.size();
    };
    // Each station in its colour, all stations together in black over them; the legend
    // names all stations first.
    legendEntry(ResultsTextOf(ResultsText::AllStations, language), Qt::black);
    // Results without any station (the batch inspector's) have only the line of all.
    const bool stationLines = !(series.stations.size() == 1 && series.stations.begin()->first.isEmpty());
    for (const auto& [station, counts] : series.stations) {
        if (!stationLines) break;
        // Colours follow the map's sorted order of station names, so the same set of stations gets
        // the same colours.
        const QColor colour = StationColour(index++);
        svg += SeriesLines(counts, colour, 1.5, xOf, yOf);
        legendEntry(station.isEmpty() ? QStringLiteral("-") : station, colour);
    }
    // The overall line is added after the station lines, so it is drawn over them; the legend
    // comes last, on top.
    svg += SeriesLines(series.overall, Qt::black, 2.5, xOf, yOf);
    svg += legend;
    svg += "</svg>";
    return svg;
}

QString BlemishMapSvg(const BlemishMap& map, int side, int language) {
    const int cells = map.Cells();
    // The cell side may be a fraction of a pixel. Each rect is drawn 0.05 wider so rounding leaves
    // no seams between cells.
    const double cell = double(side) / cells;
    // The largest count sets the scale of every cell's heat colour.
    const long largest = map.Largest();
    QString svg = QString("<svg class=\"map\" width=\"%1\" height=\"%1\" "
                          "viewBox=\"0 0 %1 %1\" shape-rendering=\"crispEdges\">")
                      .arg(side);
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column) {
            const long count = map.Count(column, row);
            svg += QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" fill=\"%4\"><title>%5</title></rect>")
                       .arg(Num(column * cell), Num(row * cell), Num(cell + 0.05), Colour(HeatColour(count, largest)),
                            ResultsTextOf(ResultsText::MapCellTip, language).arg(count));
        }
    // Radius one pixel short of half the side keeps the 2-pixel stroke inside the viewBox.
    svg += QString("<circle cx=\"%1\" cy=\"%1\" r=\"%2\" fill=\"none\" stroke=\"%3\" stroke-width=\"2\" "
                   "shape-rendering=\"geometricPrecision\"/>")
               .arg(Num(side / 2.0), Num(side / 2.0 - 1), Colour(kReportZoneColour));
    svg += "</svg>";
    return svg;
}

QString ThumbnailSvg(const ReportPicture& picture, int language) {
    const ReportInspection& r = picture.inspection;
    // Without a picture, a 4:3 gray box the thumbnail's width, with the no-picture text centred.
    if (picture.thumbnail.IsNull()) {
        const int w = kThumbnailWidth, h = kThumbnailWidth * 3 / 4;
        return QString("<svg class=\"thumb\" width=\"%1\" height=\"%2\">"
                       "<rect width=\"%1\" height=\"%2\" fill=\"#dddddd\"/>"
                       "<text x=\"%3\" y=\"%4\" text-anchor=\"middle\" font-family=\"sans-serif\" fill=\"#666666\">%5</text></svg>")
            .arg(w)
            .arg(h)
            .arg(w / 2)
            .arg(h / 2)
            .arg(Escaped(ResultsTextOf(ResultsText::NoPicture, language)));
    }
    const int w = picture.thumbnail.size.width(), h = picture.thumbnail.size.height();
    // Scale from the saved picture's pixels to the thumbnail's; with no recorded width the
    // thumbnail's own width gives scale 1. Example: a 1280-wide picture in a 320-wide thumbnail
    // gives 0.25.
    const double scale = double(w) / double(r.width > 0 ? r.width : w);
    QString svg = QString("<svg class=\"thumb\" width=\"%1\" height=\"%2\" "
                          "viewBox=\"0 0 %1 %2\"><image width=\"%1\" height=\"%2\" href=\"%3\"/>")
                      .arg(w)
                      .arg(h)
                      .arg("data:image/jpeg;base64," + QString::fromLatin1(picture.thumbnail.jpeg.toBase64()));
    if (r.zone)
        svg += QString("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"none\" stroke=\"%4\" stroke-width=\"1\"/>")
                   .arg(Num(r.zone->cx * scale), Num(r.zone->cy * scale), Num(r.zone->radius * scale),
                        Colour(kReportZoneColour));
    // Rings as the view draws them: never smaller than a few pixels, whatever the scale.
    for (const ReportBlemish& b : r.blemishes) {
        // Example: area 100 gives a diameter ≈ 13.28, so at scale 0.25 a radius ≈ 1.66, raised to
        // the floor of 6.
        const double radius = std::max(6.0, RingDiameter(b) * scale / 2.0);
        svg += QString("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"none\" stroke=\"%4\" stroke-width=\"2\" "
                       "shape-rendering=\"crispEdges\"/>")
                   .arg(Num(b.x * scale), Num(b.y * scale), Num(radius), Colour(kReportRingColour));
    }
    svg += "</svg>";
    return svg;
}

}  // namespace vistrel
