#pragma once
// The detection view: the picture under inspection, drawn whole on black, scaled to the
// largest size that fits with its proportions kept, centred. While detection is on,
// each frame's blemish pixels are marked in red before it is shown.

#include <QImage>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CountedMarks.h"
#include "DetectorParameters.h"
#include "InspectionResult.h"
#include "InspectionSettings.h"
#include "ViewZoom.h"

namespace vistrel {

// The area of a picture of size `picture` drawn whole inside `area`: the largest size
// with the picture's proportions that fits, centred.
QRectF FitCentred(QSizeF picture, QSizeF area);

// kept name: the detection view
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // kept name: the per-frame entry, run after each new picture was written into the
    // frame bitmap: with detection on, marks the blemishes and sizes the image to the view.
    void FormCreate(QObject* sender);

    // 1 while detection runs, 0 otherwise; flipped by the main window's Ctrl key handling.
    int DetectEnabled = 0;
    // The view's size in units of 1/96 inch, kept up to date by the main window.
    int ViewWidth = 0;
    int ViewHeight = 0;
    // The detector's parameters in force (the parameter panel's), read at every detection
    // run; they must outlive the view. Until the window hands them, the default pair.
    void UseParameters(const DetectorParameters& parameters) { parameters_ = &parameters; }
    const DetectorParameters& Parameters() const { return *parameters_; }

    // The frame bitmap (QImage::Format_ARGB32). Writers call FrameChanged() afterwards.
    QImage& Image1Bitmap() { return image1_; }
    const QImage& Image1Bitmap() const { return image1_; }
    // Replaces the frame bitmap with `picture` (converted to ARGB32 if needed). Nothing
    // happens when the bitmap already is `picture`, shared and unwritten since.
    void SetFrame(const QImage& picture);
    // Tells the view that the frame bitmap's pixels changed.
    void FrameChanged();

    // The size the last detection run gave the image, in 1/96 inch (836 x 542 at first).
    QSizeF Image1Size() const { return image1Size_; }

    // Brings the picture scaled for the view's current size up to date and returns it
    // (device pixels); paintEvent draws it at PictureRect() on black. Runs once per new
    // frame or new size. The alpha byte is not shown: the view shows the colours the
    // detector looks at, and marks show as full red.
    const QImage& PrepareDisplay();
    // Where the scaled picture lies in the view (logical pixels); empty without a picture.
    QRect PictureRect() const { return pictureRect_; }

    // Reasons that make the pictures invalid whatever they show (a camera whose settings
    // drifted), asked for at each detection run.
    void SetInvalidReasonsSource(std::function<std::vector<std::string>()> source) {
        invalidReasons_ = std::move(source);
    }
    // Those reasons as they stand now.
    std::vector<std::string> InvalidReasons() const {
        return invalidReasons_ ? invalidReasons_() : std::vector<std::string>{};
    }

    // The inspection the detector runs with (zone, criteria); used from the next frame.
    void SetInspectionSettings(const InspectionSettings& settings) { inspection_ = settings; }
    const InspectionSettings& InspectionSettingsInForce() const { return inspection_; }
    // Which marks the frame shows: all of the detector's (the default), or only those of
    // the counted blemishes; used from the next frame.
    void SetMarkPainting(MarkPainting painting) { painting_ = painting; }
    MarkPainting MarkPaintingInForce() const { return painting_; }
    // The result of the last detection run on the frame shown; none while detection is off.
    const std::optional<InspectionResult>& LastResult() const { return result_; }
    // True while the frame bitmap is still the one that result was made on (no new
    // picture written since), so the two belong together.
    bool LastResultIsCurrent() const { return result_ && resultFrameKey_ == image1_.cacheKey(); }
    // The parameters and settings that result was made with.
    int LastResultBlur() const { return resultBlur_; }
    int LastResultThreshold() const { return resultThreshold_; }
    const InspectionSettings& LastResultSettings() const { return resultSettings_; }

    // Zoom and pan: the mouse wheel zooms about the pointer, dragging pans, a double click
    // returns to the fitted view.
    const ViewZoom& Zoom() const { return zoom_; }

signals:
    // A detection run finished on a new frame.
    void Inspected(const vistrel::InspectionResult& result);
    // Detection was switched off: the frames shown carry no result any more.
    void InspectionStopped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PaintZoomed(QPainter& painter);
    void UpdateZoomGeometry();
    static constexpr DetectorParameters kStartParameters{};
    const DetectorParameters* parameters_ = &kStartParameters;
    InspectionSettings inspection_;
    MarkPainting painting_ = MarkPainting::All;
    std::optional<InspectionResult> result_;
    std::function<std::vector<std::string>()> invalidReasons_;
    qint64 resultFrameKey_ = 0;
    int resultBlur_ = 0, resultThreshold_ = 0;
    InspectionSettings resultSettings_;
    ViewZoom zoom_;
    std::optional<QPointF> dragFrom_;
    QImage image1_;
    QSizeF image1Size_{836, 542};
    QImage scaled_;        // the picture scaled for the current view size
    qint64 scaledFrameKey_ = 0;  // the frame bitmap's cache key when it was scaled
    QRect pictureRect_;
    bool displayStale_ = true;
};

}  // namespace vistrel
