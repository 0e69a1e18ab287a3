/*
 * Paints a YieldSeries as a line chart: a left scale from 0 to 100 % in 25 % steps, bucket start
 * labels under the plot, one coloured line per station, a thicker black overall line, and a legend
 * along the bottom. SetSeries stores the series and the all-stations label and asks for a repaint.
 * paintEvent derives all of its geometry from the widget's size and font each time it runs, so
 * nothing is kept between paints.
 */
#include "YieldChartWidget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vistrel {

YieldChartWidget::YieldChartWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 160);
    // paintEvent fills the whole rect white, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void YieldChartWidget::SetSeries(YieldSeries series, const QString& allStations) {
    series_ = std::move(series);
    allStations_ = allStations;
    update();
}

void YieldChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics metrics = painter.fontMetrics();
    // The left margin fits the widest scale label. The bottom margin holds two text lines: one for
    // the bucket labels and one for the legend.
    const double left = metrics.horizontalAdvance("100 %") + 8, right = 10, top = 8;
    const double bottom = 2.0 * metrics.height() + 14;
    // The plot keeps at least 10 px each way, so a squeezed widget still gets a positive area.
    const QRectF plot(left, top, std::max(10.0, width() - left - right), std::max(10.0, height() - top - bottom));
    const std::size_t n = series_.starts.size();
    // Each bucket gets an equal slot, with its point in the slot's middle. For n = 4 on a 400 px
    // plot, bucket 0 sits at left + 50 and bucket 3 at left + 350. The max with 1 avoids dividing
    // by zero when there are no buckets.
    auto xOf = [&](std::size_t i) { return plot.left() + (double(i) + 0.5) * plot.width() / double(std::max<std::size_t>(n, 1)); };
    // A yield of 1.0 maps to the plot's top and 0.0 maps to its bottom.
    auto yOf = [&](double yield) { return plot.top() + (1.0 - yield) * plot.height(); };

    painter.setPen(QColor(216, 216, 216));
    for (int percent = 0; percent <= 100; percent += 25) {
        const double y = yOf(percent / 100.0);
        painter.setPen(QColor(216, 216, 216));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, left - 4, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         QString("%1 %").arg(percent));
    }
    // The step is the ceiling of the total label width over the plot width, so labels don't
    // overlap. For example, 48 buckets, a 100 px label and a 1000 px plot give (4800 + 999) / 1000
    // = 5, so every fifth bucket gets a label.
    const std::size_t step = std::max<std::size_t>(1, (n * std::size_t(metrics.horizontalAdvance("00-00 00:00    ")) +
                                                        std::size_t(plot.width()) - 1) /
                                                           std::size_t(std::max(1.0, plot.width())));
    const QString format = series_.bucket == YieldBucket::Day ? "MM-dd" : "MM-dd HH:00";
    for (std::size_t i = 0; i < n; i += step) {
        const QString label = series_.starts[i].toString(format);
        const double w = metrics.horizontalAdvance(label);
        painter.drawText(QPointF(xOf(i) - w / 2, plot.bottom() + metrics.ascent() + 4), label);
    }

    auto drawLine = [&](const std::vector<VerdictCounts>& counts, const QColor& colour, double widthPx) {
        painter.setPen(QPen(colour, widthPx));
        QPainterPath path;
        bool open = false;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const std::optional<double> yield = counts[i].Yield();
            // A bucket with no yield ends the current stroke, and the next point starts a new
            // subpath instead of bridging the gap.
            if (!yield) {
                open = false;
                continue;
            }
            const QPointF p(xOf(i), yOf(*yield));
            if (open) path.lineTo(p);
            else path.moveTo(p);
            open = true;
            // Dots are drawn only up to 60 buckets, while points are still far enough apart to
            // show them.
            if (counts.size() <= 60) {
                painter.setBrush(colour);
                painter.drawEllipse(p, 2.5, 2.5);
                painter.setBrush(Qt::NoBrush);
            }
        }
        painter.drawPath(path);
    };
    // Legend: all stations first, then each station.
    double legendX = plot.left();
    const double legendY = height() - metrics.height() / 2.0 - 4;
    auto legend = [&](const QString& name, const QColor& colour) {
        painter.fillRect(QRectF(legendX, legendY - 2, 12, 4), colour);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(legendX + 16, legendY + metrics.ascent() / 2.0 - 1), name);
        // The next entry starts after the swatch, the gap and this entry's text.
        legendX += 28 + metrics.horizontalAdvance(name);
    };
    legend(allStations_, Qt::black);
    int index = 0;
    for (const auto& [station, counts] : series_.stations) {
        const QColor colour = StationColour(index++);
        drawLine(counts, colour, 1.5);
        // A station with an empty name appears in the legend as "-".
        legend(station.isEmpty() ? QStringLiteral("-") : station, colour);
    }
    // The overall line is drawn last, so it lies on top of the station lines.
    drawLine(series_.overall, Qt::black, 2.5);
}

}  // namespace vistrel
