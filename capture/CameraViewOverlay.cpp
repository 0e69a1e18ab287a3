/*
 * Adds two labels on top of a view widget: a centred band for the disconnected message and a small
 * frame-info label at the lower left. Both start hidden and let mouse events through to the view.
 * An event filter on the view places both again whenever the view is resized or shown, and each
 * show call places them too.
 */
#include "CameraViewOverlay.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include "CaptionTables.h"
#include "LanguageSwitch.h"

namespace vistrel {

namespace {

QLabel* OverlayLabel(QWidget* view, const char* name, const char* style) {
    auto* label = new QLabel(view);
    label->setObjectName(QString::fromLatin1(name));
    // Clicks and drags pass through the label to the view beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QString::fromLatin1(style));
    label->hide();
    return label;
}

}  // namespace

CameraViewOverlay::CameraViewOverlay(QWidget* view)
    : QObject(view),
      view_(view),
      disconnected_(OverlayLabel(view, "CameraDisconnected1",
                                 "QLabel { color: white; background: rgba(0, 0, 0, 160); font-size: 18px;"
                                 " font-weight: bold; padding: 8px; }")),
      frameInfo_(OverlayLabel(view, "CameraFrameInfo",
                              "QLabel { color: white; background: rgba(0, 0, 0, 128); font-size: 11px;"
                              " padding: 2px 6px; }")) {
    disconnected_->setAlignment(Qt::AlignCenter);
    ApplyCaptions(view, LanguageIdxOf(view));
    // The filter follows the view's size, so Place runs after each resize and show.
    view->installEventFilter(this);
}

void CameraViewOverlay::ShowDisconnected(bool shown) {
    disconnected_->setVisible(shown);
    // Raised above the view's other children, the frame-info label among them, so the message
    // stays on top.
    if (shown) disconnected_->raise();
    Place();
}

void CameraViewOverlay::ShowFrameInfo(const QString& text) {
    // Nothing changes when the text is the same and the visibility already matches it, so a
    // repeated frame-info text does no layout.
    if (text == frameInfo_->text() && frameInfo_->isVisible() == !text.isEmpty()) return;
    frameInfo_->setText(text);
    frameInfo_->setVisible(!text.isEmpty());
    Place();
}

bool CameraViewOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) Place();
    return QObject::eventFilter(watched, event);
}

void CameraViewOverlay::Place() {
    // A band across the whole view, so that a caption of another language fits too.
    const int band = disconnected_->sizeHint().height();
    // The band is vertically centred: with a view 480 high and a band 40 high it starts at y 220.
    disconnected_->setGeometry(0, (view_->height() - band) / 2, view_->width(), band);
    frameInfo_->adjustSize();
    // The frame info sits 4 pixels from the left and bottom edges after it is sized to its text.
    frameInfo_->move(4, view_->height() - frameInfo_->height() - 4);
}

}  // namespace vistrel
