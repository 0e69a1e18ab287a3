#pragma once
// A saved result's picture with its rings, zone and verdict badge, drawn by the detection
// view's own overlay (InspectionOverlay.h); opened from the results window's table.

#include <QImage>
#include <QWidget>

#include "InspectionResult.h"
#include "ReportContent.h"

namespace vistrel {

// The overlay's result for a saved inspection: its verdict, zone and counted blemishes,
// each as a square of its area's size around its centroid (the database keeps no box).
InspectionResult OverlayResultOf(const ReportInspection& inspection);

class ResultPictureWindow : public QWidget {
    Q_OBJECT
public:
    // `picture` may be null: the window then says the picture is not there.
    ResultPictureWindow(const ReportInspection& inspection, QImage picture, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReportInspection inspection_;
    InspectionResult result_;
    QImage picture_;
};

}  // namespace vistrel
