#pragma once
// The yield chart of the results window, painted like the report's (ReportSvg.h): 0..100 %
// up, the buckets across, all stations in black, each station in its colour.

#include <QWidget>

#include "YieldSeries.h"

namespace vistrel {

class YieldChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit YieldChartWidget(QWidget* parent = nullptr);
    void SetSeries(YieldSeries series, const QString& allStations);
    const YieldSeries& Series() const { return series_; }
    QSize sizeHint() const override { return {480, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    YieldSeries series_;
    QString allStations_;
};

}  // namespace vistrel
