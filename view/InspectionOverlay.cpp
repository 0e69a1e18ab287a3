#include "InspectionOverlay.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <map>

#include "ViewTexts.h"

namespace vistrel {

QString BadgeText(const InspectionResult& result, int language) {
    const ViewText word = result.verdict == Verdict::Pass   ? ViewText::Pass
                          : result.verdict == Verdict::Fail ? ViewText::Fail
                                                            : ViewText::Invalid;
    const QString count = result.counted == 1 ? ViewTextOf(ViewText::OneBlemish, language)
                                              : ViewTextOf(ViewText::Blemishes, language).arg(result.counted);
    return ViewTextOf(word, language) + "  " + QString(count).replace("%2", QString::number(LargestCountedArea(result)));
}

std::vector<LegendLine> MarkLegend(Polarity polarity, int language) {
    std::vector<LegendLine> lines;
    if (polarity == Polarity::Dark) return lines;
    if (polarity == Polarity::Both) lines.push_back({kDarkMarkColour, ViewTextOf(ViewText::DarkerMarks, language)});
    lines.push_back({kLightMarkColour, ViewTextOf(ViewText::LighterMarks, language)});
    return lines;
}

namespace {

// A ring `across` view pixels wide, drawn once and kept: stroking a 2-pixel circle
// costs far more than copying its few pixels, and most rings have the smallest width.
// Only small rings are kept, at most one a half pixel of width up to this (a zoomed view
// can make rings thousands of pixels wide, few of them); used on the GUI thread only.
constexpr double kLargestKeptRing = 64;
const QImage& RingImage(double across, bool light) {
    static std::map<std::pair<int, bool>, QImage> rings;  // by width in half pixels and colour
    const std::pair<int, bool> key{int(std::lround(across * 2)), light};
    auto found = rings.find(key);
    if (found != rings.end()) return found->second;
    const double width = key.first / 2.0;
    const int side = int(std::ceil(width)) + 4;
    QImage ring(side, side, QImage::Format_ARGB32_Premultiplied);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(light ? kLightRingColour : kRingColour, 2.0));
    painter.drawEllipse(QPointF(side / 2.0, side / 2.0), width / 2, width / 2);
    painter.end();
    return rings.emplace(key, std::move(ring)).first->second;
}

}  // namespace

void DrawInspectionOverlay(QPainter& painter, const InspectionResult& result,
                           const std::function<QPointF(QPointF)>& toView, double scale, const QRectF& view,
                           double centreFraction, int language, Polarity polarity) {
    painter.save();
    // Thin lines and rings in their exact colours, without antialiasing: crisp over any
    // picture, and a third of the time.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);

    if (result.zone) {
        const QPointF centre = toView({result.zone->cx, result.zone->cy});
        const double radius = result.zone->radius * scale;
        painter.setPen(QPen(kZoneColour, 1.0));
        painter.drawEllipse(centre, radius, radius);
        painter.setPen(QPen(kZoneColour, 1.0, Qt::DashLine));
        painter.drawEllipse(centre, radius * centreFraction, radius * centreFraction);
    }

    // Rings for the largest blemishes in view. A picture full of specks (a noisy camera
    // at a low threshold) would otherwise cost a paint far longer than a frame; the badge
    // still counts them all.
    int rings = 0;
    for (const Blemish& b : result.blemishes) {
        if (!b.counted) continue;
        const double across = std::max({kMinRingDiameter, (std::max(b.width, b.height) + 2) * scale});
        const QPointF centre = toView({b.x, b.y});
        if (!view.adjusted(-across, -across, across, across).contains(centre)) continue;
        if (across <= kLargestKeptRing) {
            const QImage& ring = RingImage(across, b.light);
            painter.drawImage(QPointF(std::round(centre.x() - ring.width() / 2.0), std::round(centre.y() - ring.height() / 2.0)),
                              ring);
        } else {
            painter.setPen(QPen(b.light ? kLightRingColour : kRingColour, 2.0));
            painter.drawEllipse(centre, across / 2, across / 2);
        }
        if (++rings == kMaxRings) break;
    }

    // The badge, top right.
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    const QString text = BadgeText(result, language);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
    const QRectF badge(QPointF(view.right() - size.width() - 8, view.top() + 8), size);
    const QColor fill = result.verdict == Verdict::Pass   ? kPassColour
                        : result.verdict == Verdict::Fail ? kFailColour
                                                          : kInvalidColour;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(badge, 4, 4);
    painter.setPen(result.verdict == Verdict::Invalid ? Qt::black : Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);

    // The legend under the badge: a swatch of each mark colour and what it stands for.
    const std::vector<LegendLine> legend = MarkLegend(polarity, language);
    if (!legend.empty()) {
        font.setBold(false);
        font.setPixelSize(12);
        painter.setFont(font);
        const QFontMetricsF lineMetrics(font);
        // Whole pixels, so that the swatches show their colours exactly.
        const double swatch = 10, gap = 6, lineHeight = std::ceil(lineMetrics.height()) + 4;
        double textWidth = 0;
        for (const LegendLine& line : legend)
            textWidth = std::max(textWidth, std::ceil(lineMetrics.horizontalAdvance(line.text)));
        const QSizeF boxSize(8 + swatch + gap + textWidth + 8, 4 + lineHeight * double(legend.size()) + 4);
        const QRectF box(QPointF(std::round(view.right() - boxSize.width() - 8), std::round(badge.bottom() + 6)),
                         boxSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 170));
        painter.drawRoundedRect(box, 4, 4);
        for (std::size_t i = 0; i < legend.size(); ++i) {
            const double top = box.top() + 4 + lineHeight * double(i);
            painter.fillRect(QRectF(box.left() + 8, top + std::floor((lineHeight - swatch) / 2), swatch, swatch),
                             legend[i].colour);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(box.left() + 8 + swatch + gap, top, textWidth + 1, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, legend[i].text);
        }
    }
    painter.restore();
}

}  // namespace vistrel
