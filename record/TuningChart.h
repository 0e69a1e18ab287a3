#pragma once
// The chart of a tuning: each sample's counted blemishes against the line of the chosen
// counting rule, swept around the chosen line (log scale), one curve per sample, OK and
// NG in two colours, the chosen line marked. Drawn with QPainter: a handful of polylines
// needs no chart library.

#include <QString>
#include <QWidget>
#include <vector>

#include "Tuning.h"

namespace vistrel {

struct TuningCurve {
    bool ok = true;
    std::vector<int> counted;  // at each of TuningChartData::lines
};

struct TuningChartData {
    std::vector<double> lines;  // ascending
    std::vector<TuningCurve> curves;
    double chosen = 1;
};

// The curves of a separated outcome, `steps` lines from a quarter to four times the
// chosen one. A sample counts the blemishes kept in its result that are of the chosen
// polarity, at least the smallest area, and at least the line strong. Below the OK
// samples' strongest candidate an NG sample's count is a lower bound: the sweep keeps
// only the blemishes that can count in a setting it could choose.
TuningChartData TuningCurves(const TuningOutcome& outcome, int steps = 49);

class TuningChart : public QWidget {
    Q_OBJECT
public:
    explicit TuningChart(QWidget* parent = nullptr);
    void SetData(TuningChartData data, const QString& countedAxis, const QString& lineAxis);
    const TuningChartData& Data() const { return data_; }
    QSize sizeHint() const override { return {520, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TuningChartData data_;
    QString countedAxis_, lineAxis_;
};

}  // namespace vistrel
