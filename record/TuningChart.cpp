/*
 * TuningCurves turns a tuning outcome into chart data: a log-spaced sweep of lines around the
 * chosen line and, for each sample that was read and judged valid, how many of its blemishes reach
 * each line. TuningChart keeps that data from SetData and repaints it on each paintEvent. The
 * painting draws a frame with ticks, one step curve per sample with NG drawn after OK, the chosen
 * line dashed with each sample's dot on it, and an OK/NG legend.
 */
#include "TuningChart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

const QColor kOkColour(30, 130, 60);
const QColor kNgColour(200, 40, 40);

}  // namespace

TuningChartData TuningCurves(const TuningOutcome& outcome, int steps) {
    TuningChartData data;
    const TuningSetting& s = outcome.setting;
    // A line of zero or less is taken as 1, so every swept line stays positive and its logarithm
    // is defined.
    data.chosen = s.line > 0 ? s.line : 1;
    // At least two steps, because the sweep divides by steps - 1 and the chart needs two lines for
    // its scale.
    steps = std::max(steps, 2);
    // An odd number of steps puts the chosen line itself in the middle.
    for (int i = 0; i < steps; ++i)
        data.lines.push_back(i == (steps - 1) / 2 && steps % 2 ? data.chosen
                                                                : data.chosen * std::pow(16.0, double(i) / (steps - 1)) / 4);
    for (const TunedSample& sample : outcome.samples) {
        // Absent or invalid samples get no curve, so curves can be fewer than samples.
        if (sample.absent || sample.invalid) continue;
        TuningCurve curve;
        curve.ok = sample.ok;
        std::vector<double> strengths;
        for (const Blemish& b : sample.result.blemishes)
            if (OfPolarity(b, s.polarity) && b.area >= s.minArea) strengths.push_back(StrengthOf(b, s.rule));
        std::sort(strengths.begin(), strengths.end());
        for (double line : data.lines)
            curve.counted.push_back(
                int(strengths.end() - std::lower_bound(strengths.begin(), strengths.end(), line)));
        data.curves.push_back(std::move(curve));
    }
    return data;
}

TuningChart::TuningChart(QWidget* parent) : QWidget(parent) { setMinimumSize(320, 180); }

void TuningChart::SetData(TuningChartData data, const QString& countedAxis, const QString& lineAxis) {
    data_ = std::move(data);
    countedAxis_ = countedAxis;
    lineAxis_ = lineAxis;
    update();
}

void TuningChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    // Fewer than two lines would make the log span zero: only the background is painted.
    if (data_.lines.size() < 2) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    // The left margin holds four-digit tick labels plus the rotated axis title; the bottom holds
    // the tick labels and the line-axis title.
    const QRectF plot(QPointF(metrics.horizontalAdvance("0000") + 2.0 * textHeight, textHeight),
                      QPointF(width() - textHeight, height() - 2.5 * textHeight));
    // A window too small for a readable plot gets only its background.
    if (plot.width() < 10 || plot.height() < 10) return;

    // Starting at 1 keeps yOf from dividing by zero when every count is 0.
    int most = 1;
    for (const TuningCurve& curve : data_.curves)
        for (int c : curve.counted) most = std::max(most, c);
    const double least = std::log(data_.lines.front()), span = std::log(data_.lines.back()) - least;
    const auto xOf = [&](double line) { return plot.left() + (std::log(line) - least) / span * plot.width(); };
    // The top of the frame stands for most * 1.08, so the highest curve sits about 7% below it.
    const auto yOf = [&](double counted) { return plot.bottom() - counted / (most * 1.08) * plot.height(); };

    // Axes, ticks at the chosen line's quarter, half, itself, twice and four times.
    painter.setPen(palette().text().color());
    painter.drawRect(plot);
    // All five factors fall within the sweep, which spans a quarter to four times the chosen line.
    for (double factor : {0.25, 0.5, 1.0, 2.0, 4.0}) {
        const double x = xOf(data_.chosen * factor);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        const QString label = QString::number(data_.chosen * factor, 'g', 3);
        painter.drawText(QRectF(x - 40, plot.bottom() + 4, 80, textHeight), Qt::AlignHCenter, label);
    }
    // About five count ticks: most 23 gives step 5 and ticks 0, 5, 10, 15, 20.
    const int step = std::max(1, int(std::ceil(most / 5.0)));
    for (int c = 0; c <= most; c += step) {
        painter.drawLine(QPointF(plot.left() - 4, yOf(c)), QPointF(plot.left(), yOf(c)));
        painter.drawText(QRectF(0, yOf(c) - textHeight / 2.0, plot.left() - 6, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(c));
    }
    painter.drawText(QRectF(plot.left(), height() - 1.3 * textHeight, plot.width(), textHeight), Qt::AlignHCenter,
                     lineAxis_);
    painter.save();
    painter.translate(textHeight * 0.2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), textHeight), Qt::AlignHCenter, countedAxis_);
    painter.restore();

    // The curves, NG over OK: a step in counted blemishes at each line where one drops out.
    for (bool ok : {true, false})
        for (const TuningCurve& curve : data_.curves) {
            if (curve.ok != ok) continue;
            QColor colour = ok ? kOkColour : kNgColour;
            colour.setAlpha(170);
            painter.setPen(QPen(colour, 1.5));
            // Steps, not slopes: at each new line the path runs level at the previous count, then
            // drops or rises to the new one.
            QPainterPath path(QPointF(xOf(data_.lines[0]), yOf(curve.counted[0])));
            for (std::size_t i = 1; i < data_.lines.size(); ++i) {
                path.lineTo(xOf(data_.lines[i]), yOf(curve.counted[i - 1]));
                path.lineTo(xOf(data_.lines[i]), yOf(curve.counted[i]));
            }
            painter.drawPath(path);
        }

    // The chosen line.
    painter.setPen(QPen(palette().highlight().color(), 2, Qt::DashLine));
    const double chosenX = xOf(data_.chosen);
    painter.drawLine(QPointF(chosenX, plot.top()), QPointF(chosenX, plot.bottom()));
    // Each sample's point on it: what it counts under the chosen setting.
    const std::size_t chosenAt = std::size_t(
        std::lower_bound(data_.lines.begin(), data_.lines.end(), data_.chosen * (1 - 1e-9)) - data_.lines.begin());
    // Guards against a chosen value beyond the last line.
    if (chosenAt < data_.lines.size())
        for (const TuningCurve& curve : data_.curves) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(curve.ok ? kOkColour : kNgColour);
            painter.drawEllipse(QPointF(chosenX, yOf(curve.counted[chosenAt])), 3.5, 3.5);
        }
    painter.setBrush(Qt::NoBrush);

    // The legend.
    const QPointF legend(plot.right() - metrics.horizontalAdvance("NG") - 30, plot.top() + 4);
    for (int i = 0; i < 2; ++i) {
        const double y = legend.y() + i * textHeight + textHeight / 2.0;
        painter.setPen(QPen(i == 0 ? kOkColour : kNgColour, 2));
        painter.drawLine(QPointF(legend.x(), y), QPointF(legend.x() + 16, y));
        painter.setPen(palette().text().color());
        painter.drawText(QPointF(legend.x() + 20, y + metrics.ascent() / 2.0 - 1), i == 0 ? "OK" : "NG");
    }
}

}  // namespace vistrel
