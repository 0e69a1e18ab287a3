/*
 * Shows a BlemishMap as a square heat map centred in the widget, with the zone circle over it and
 * a cell's count as its tooltip. Square gives the drawn square. CellAt maps a point back to a cell
 * through that square, and TipAt puts the cell's count into the tip text. event answers tooltip
 * requests with that text. SetMap replaces the map and the tip, then repaints.
 */
#include "BlemishMapWidget.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ReportContent.h"

namespace vistrel {

BlemishMapWidget::BlemishMapWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 120);
    setMouseTracking(true);
}

void BlemishMapWidget::SetMap(BlemishMap map, const QString& cellTip) {
    map_ = std::move(map);
    cellTip_ = cellTip;
    update();
}

QRectF BlemishMapWidget::Square() const {
    // The largest square that fits with 2 pixels of margin on each side, at least 1 pixel.
    // Example: 300×200 gives side 196, placed at x 52, y 2.
    const double side = std::max(1, std::min(width(), height()) - 4);
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

QPoint BlemishMapWidget::CellAt(QPoint p) const {
    const QRectF square = Square();
    if (!square.contains(p)) return {-1, -1};
    const int cells = map_.Cells();
    // std::min keeps a point on the square's far edge in the last cell instead of one past it.
    const int column = std::min(cells - 1, int((p.x() - square.left()) * cells / square.width()));
    const int row = std::min(cells - 1, int((p.y() - square.top()) * cells / square.height()));
    return {column, row};
}

QString BlemishMapWidget::TipAt(QPoint p) const {
    const QPoint cell = CellAt(p);
    if (cell.x() < 0) return {};
    // The tip text's %1 takes the cell's count.
    return QString(cellTip_).arg(map_.Count(cell.x(), cell.y()));
}

bool BlemishMapWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = TipAt(help->pos());
        // An empty tip (off the map) hides any shown tooltip. Returning true stops the base class
        // from showing its own.
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void BlemishMapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF square = Square();
    const int cells = map_.Cells();
    const long largest = map_.Largest();
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column) {
            // Edges on whole pixels so neighbouring cells leave no gap.
            const double x0 = std::round(square.left() + column * square.width() / cells);
            const double x1 = std::round(square.left() + (column + 1) * square.width() / cells);
            const double y0 = std::round(square.top() + row * square.height() / cells);
            const double y1 = std::round(square.top() + (row + 1) * square.height() / cells);
            painter.fillRect(QRectF(x0, y0, x1 - x0, y1 - y0), HeatColour(map_.Count(column, row), largest));
        }
    // Antialiasing is turned on only after the cells are filled, so cell edges stay crisp while
    // the circle is smooth.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kReportZoneColour, 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by 1 so the 2-pixel pen stays inside the square.
    painter.drawEllipse(square.adjusted(1, 1, -1, -1));
}

}  // namespace vistrel
