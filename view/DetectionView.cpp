#include "DetectionView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "BlemishDetector.h"
#include "CaptionTables.h"
#include "Inspection.h"
#include "InspectionOverlay.h"
#include "PictureLoader.h"
#include "ViewScaling.h"

namespace vistrel {

QRectF FitCentred(QSizeF picture, QSizeF area) {
    if (picture.isEmpty() || area.isEmpty()) return {};
    const double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF drawn = picture * scale;
    return {QPointF((area.width() - drawn.width()) / 2, (area.height() - drawn.height()) / 2), drawn};
}

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(false);
    FormCreate(this);  // the creation event: does nothing while detection is off
}

void TForm2::FormCreate(QObject* /*sender*/) {
    if (DetectEnabled != 1) {
        if (result_) {
            result_.reset();
            update();
            emit InspectionStopped();
        }
        return;
    }
    // The frame is copied before the detector may mark it: its helpers wake meanwhile.
    WakeDetectorHelpers();
    // With the default settings (no zone) the marks are exactly the detector's; the
    // measurement and the verdict come from the same pass.
    resultBlur_ = parameters_->GaussianBlurIdx;
    resultThreshold_ = parameters_->ThresholdValue;
    resultSettings_ = inspection_;
    // Counted blemishes only: the frame as it came is kept (the detector's write then
    // detaches the bitmap from it), to be shown again with the counted blemishes' marks.
    const QImage unmarked = painting_ == MarkPainting::Counted ? image1_ : QImage();
    result_ = InspectFrame(ViewOfImage(image1_), resultBlur_, resultThreshold_, resultSettings_,
                           InvalidReasons());
    if (!unmarked.isNull())
        KeepOnlyCountedMarks(ViewOfImage(image1_),
                            ConstBitmapView(unmarked.constBits(), unmarked.width(), unmarked.height(),
                                            unmarked.bytesPerLine()),
                            result_->blemishes);
    resultFrameKey_ = image1_.cacheKey();
    emit Inspected(*result_);
    image1Size_.setWidth(double(ViewWidth));
    image1Size_.setHeight(double(ViewHeight));
    FrameChanged();
}

void TForm2::SetFrame(const QImage& picture) {
    // A file source hands out the same decoded picture on every tick while the file is
    // unchanged. When the bitmap still holds it unmarked (same data, not written since),
    // the shown picture is already up to date: no new scaling for the view.
    if (picture.cacheKey() == image1_.cacheKey()) return;
    image1_ = picture.format() == QImage::Format_ARGB32 ? picture
                                                        : picture.convertToFormat(QImage::Format_ARGB32);
    FrameChanged();
}

void TForm2::FrameChanged() {
    displayStale_ = true;
    update();
}

const QImage& TForm2::PrepareDisplay() {
    if (!displayStale_) return scaled_;
    displayStale_ = false;
    const QRectF fit = FitCentred(QSizeF(image1_.size()), QSizeF(size()));
    if (fit.isEmpty()) {
        scaled_ = QImage();
        pictureRect_ = QRect();
        return scaled_;
    }
    pictureRect_ = QRect(QPoint(int(std::lround(fit.x())), int(std::lround(fit.y()))),
                         QSize(int(std::lround(fit.width())), int(std::lround(fit.height()))));
    const double ratio = devicePixelRatioF();
    const QSize target(std::max(1, int(std::lround(pictureRect_.width() * ratio))),
                       std::max(1, int(std::lround(pictureRect_.height() * ratio))));
    // The frame's own pixels read as opaque RGB: no copy, and the marks (red with
    // alpha 136) show at full strength.
    const QImage opaque(image1_.constBits(), image1_.width(), image1_.height(), image1_.bytesPerLine(),
                        QImage::Format_RGB32);
    // A bitmap not written since it was last scaled to this size needs no new scaling
    // (a camera whose newest frame is shown again).
    const qint64 key = image1_.cacheKey();
    if (!scaled_.isNull() && key == scaledFrameKey_ && target == scaled_.size() && ratio == scaled_.devicePixelRatio())
        return scaled_;
    scaled_ = ScaleForView(opaque, target);
    scaled_.setDevicePixelRatio(ratio);
    scaledFrameKey_ = key;
    return scaled_;
}

void TForm2::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    UpdateZoomGeometry();
    double scale = 0;
    std::function<QPointF(QPointF)> toView;
    if (zoom_.Zoomed()) {
        PaintZoomed(painter);
        scale = zoom_.Scale();
        toView = [this](QPointF p) { return zoom_.ToView(p); };
    } else {
        const QImage& picture = PrepareDisplay();
        if (picture.isNull()) return;
        painter.drawImage(pictureRect_.topLeft(), picture);
        const double sx = double(pictureRect_.width()) / image1_.width();
        const double sy = double(pictureRect_.height()) / image1_.height();
        scale = sx;
        toView = [this, sx, sy](QPointF p) { return QPointF(pictureRect_.x() + p.x() * sx, pictureRect_.y() + p.y() * sy); };
    }
    if (DetectEnabled == 1 && result_ && result_->width == image1_.width() && result_->height == image1_.height())
        DrawInspectionOverlay(painter, *result_, toView, scale, QRectF(rect()), resultSettings_.centreFraction,
                              LanguageIdxOf(this), resultSettings_.counting.polarity);
    if (zoom_.Zoomed()) {
        // The zoom factor, bottom right (the camera's frame size and rate take the left).
        const QString factor = QString::number(zoom_.Factor(), 'f', 1) + "x";
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        const double boxWidth = QFontMetricsF(font).horizontalAdvance(factor) + 12;
        const QRectF box(width() - boxWidth - 8, height() - 26, boxWidth, 18);
        painter.fillRect(box, QColor(0, 0, 0, 160));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, factor);
    }
}

void TForm2::PaintZoomed(QPainter& painter) {
    // Only the part in view is drawn; above one view pixel a picture pixel, sharp pixels.
    const QImage opaque(image1_.constBits(), image1_.width(), image1_.height(), image1_.bytesPerLine(),
                        QImage::Format_RGB32);
    const QRectF visible = QRectF(zoom_.ToPicture({0, 0}), zoom_.ToPicture(QPointF(width(), height())))
                               .intersected(QRectF(QPointF(0, 0), QSizeF(image1_.size())));
    // Whole picture pixels, so that pixel edges fall where the scale puts them.
    const QRect source = visible.toAlignedRect().intersected(image1_.rect());
    const QRectF target(zoom_.ToView(source.topLeft()), QSizeF(source.size()) * zoom_.Scale());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_.Scale() < 1.0);
    painter.drawImage(target, opaque, QRectF(source));
}

void TForm2::UpdateZoomGeometry() { zoom_.SetGeometry(QSizeF(image1_.size()), QSizeF(size())); }

void TForm2::resizeEvent(QResizeEvent* event) {
    displayStale_ = true;
    QWidget::resizeEvent(event);
}

void TForm2::wheelEvent(QWheelEvent* event) {
    if (image1_.isNull()) return;
    UpdateZoomGeometry();
    zoom_.ZoomAbout(event->position(), event->angleDelta().y() / 120.0);
    update();
    event->accept();
}

void TForm2::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragFrom_ = event->position();
    QWidget::mousePressEvent(event);
}

void TForm2::mouseMoveEvent(QMouseEvent* event) {
    if (dragFrom_ && zoom_.Zoomed()) {
        zoom_.Pan(event->position() - *dragFrom_);
        update();
    }
    if (dragFrom_) dragFrom_ = event->position();
    QWidget::mouseMoveEvent(event);
}

void TForm2::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragFrom_.reset();
    QWidget::mouseReleaseEvent(event);
}

void TForm2::mouseDoubleClickEvent(QMouseEvent* event) {
    zoom_.Reset();
    update();
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace vistrel
