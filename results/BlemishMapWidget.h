#pragma once
// The blemish map of the results window: the heat map of the report (BlemishMap.h), the
// zone's circle over it, a cell's count in its tooltip.

#include <QWidget>

#include "BlemishMap.h"

namespace vistrel {

class BlemishMapWidget : public QWidget {
    Q_OBJECT
public:
    explicit BlemishMapWidget(QWidget* parent = nullptr);
    void SetMap(BlemishMap map, const QString& cellTip);
    const BlemishMap& Map() const { return map_; }
    // The cell under widget point `p` as (column, row), or (-1, -1) off the map.
    QPoint CellAt(QPoint p) const;
    // The text of the tooltip at `p`, empty off the map.
    QString TipAt(QPoint p) const;
    QSize sizeHint() const override { return {260, 260}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF Square() const;

    BlemishMap map_;
    QString cellTip_ = "%1";
};

}  // namespace vistrel
