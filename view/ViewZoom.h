#pragma once
// Zoom and pan of the detection view: where the picture lies in the view. At the fitted
// scale the picture is drawn whole and centred; zoomed in, up to 32 view pixels a picture
// pixel, a part of it fills the view and can be moved.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace vistrel {

class ViewZoom {
public:
    static constexpr double kMaxScale = 32.0;  // view pixels per picture pixel

    // The picture's and the view's size; a new picture size returns to the fitted view.
    void SetGeometry(QSizeF picture, QSizeF view);
    void Reset();

    bool Zoomed() const { return scale_ > fitScale_ * (1 + 1e-9); }
    double Scale() const { return scale_; }        // view pixels per picture pixel
    double Factor() const { return scale_ / fitScale_; }  // 1 when fitted

    QPointF ToView(QPointF picturePoint) const { return origin_ + picturePoint * scale_; }
    QPointF ToPicture(QPointF viewPoint) const { return (viewPoint - origin_) / scale_; }
    // The picture's area in view coordinates.
    QRectF PictureInView() const { return {origin_, picture_ * scale_}; }

    // Zooms by `steps` wheel notches (positive: in) keeping the picture point under
    // `viewPoint` where it is, as far as the view's edges allow.
    void ZoomAbout(QPointF viewPoint, double steps);
    // Moves the picture by `delta` view pixels, within the view's edges.
    void Pan(QPointF delta);

private:
    void KeepInView();
    QSizeF picture_, view_;
    double fitScale_ = 1, scale_ = 1;
    QPointF origin_;  // where picture point (0, 0) lies in the view
};

}  // namespace vistrel
