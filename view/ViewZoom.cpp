/*
 * Places the picture in the view as a scale plus the view position of picture point (0, 0). Every
 * change ends in KeepInView, which centres or clamps that origin per axis. Zooming does nothing
 * until SetGeometry has given non-empty sizes, and the fitted scale bounds every zoom from below.
 */
#include "ViewZoom.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

void ViewZoom::SetGeometry(QSizeF picture, QSizeF view) {
    const bool newPicture = picture != picture_;
    const bool newView = view != view_;
    picture_ = picture, view_ = view;
    if (picture.isEmpty() || view.isEmpty()) {
        fitScale_ = scale_ = 1, origin_ = {};
        return;
    }
    // E.g. a 4000 x 2000 picture in an 800 x 600 view gives min(0.2, 0.3) = 0.2, so the width fits
    // and the rows are centred.
    const double fit = std::min(view.width() / picture.width(), view.height() / picture.height());
    if (newPicture || !Zoomed()) {
        fitScale_ = fit;
        Reset();
    } else if (newView) {
        fitScale_ = fit;
        scale_ = std::max(scale_, fitScale_);
        KeepInView();
    }
}

void ViewZoom::Reset() {
    scale_ = fitScale_;
    KeepInView();
}

void ViewZoom::ZoomAbout(QPointF viewPoint, double steps) {
    if (picture_.isEmpty() || view_.isEmpty()) return;
    const QPointF fixed = ToPicture(viewPoint);
    // Two notches in multiply the scale by 1.5625. The upper bound is never below the fit, so the
    // clamp's range stays valid.
    scale_ = std::clamp(scale_ * std::pow(1.25, steps), fitScale_, std::max(fitScale_, kMaxScale));
    origin_ = viewPoint - fixed * scale_;
    KeepInView();
}

void ViewZoom::Pan(QPointF delta) {
    origin_ += delta;
    KeepInView();
}

void ViewZoom::KeepInView() {
    // Along each axis: a picture narrower than the view is centred; a wider one covers it.
    auto place = [](double origin, double drawn, double view) {
        // E.g. a drawn width of 1000 in an 800 view keeps the origin within -200..0, so no gap
        // shows.
        return drawn <= view ? (view - drawn) / 2 : std::clamp(origin, view - drawn, 0.0);
    };
    origin_.setX(place(origin_.x(), picture_.width() * scale_, view_.width()));
    origin_.setY(place(origin_.y(), picture_.height() * scale_, view_.height()));
}

}  // namespace vistrel
