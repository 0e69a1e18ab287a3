#include "DetectionView.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "BlemishDetector.h"
#include "PictureLoader.h"

namespace vistrel {

int DetectEnabled = 0;
int ViewWidth = 0;
int ViewHeight = 0;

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
    if (DetectEnabled != 1) return;
    DetectBlemishes(ViewOfImage(image1_));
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
    scaled_ = target == opaque.size() ? opaque.copy()
                                      : opaque.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled_.setDevicePixelRatio(ratio);
    return scaled_;
}

void TForm2::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    const QImage& picture = PrepareDisplay();
    if (!picture.isNull()) painter.drawImage(pictureRect_.topLeft(), picture);
}

void TForm2::resizeEvent(QResizeEvent* event) {
    displayStale_ = true;
    QWidget::resizeEvent(event);
}

}  // namespace vistrel
