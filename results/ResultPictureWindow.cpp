/*
 * Shows a saved result's picture in its own window with the inspection overlay drawn over it.
 * OverlayResultOf rebuilds an InspectionResult from the stored fields, so DrawInspectionOverlay
 * can draw it. The window fits the picture to its size and maps the result's picture coordinates
 * with the same scale.
 */
#include "ResultPictureWindow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "CaptionTables.h"
#include "InspectionOverlay.h"
#include "ResultsTexts.h"

namespace vistrel {

InspectionResult OverlayResultOf(const ReportInspection& inspection) {
    InspectionResult result;
    result.width = inspection.width;
    result.height = inspection.height;
    result.zone = inspection.zone;
    result.counted = inspection.counted;
    // Any verdict word other than the three known ones becomes Error.
    result.verdict = inspection.verdict == QLatin1String("pass")      ? Verdict::Pass
                     : inspection.verdict == QLatin1String("fail")    ? Verdict::Fail
                     : inspection.verdict == QLatin1String("invalid") ? Verdict::Invalid
                                                                      : Verdict::Error;
    for (const ReportBlemish& b : inspection.blemishes) {
        Blemish blemish;
        blemish.x = b.x;
        blemish.y = b.y;
        blemish.area = b.area;
        // A square box for the blemish: the ring diameter less the 2 pixels of room RingDiameter
        // adds, at least 1, centred on the centroid. Example: area 100 gives 13.28, rounded to 13,
        // so side 11 and left at int(x) − 5.
        const int side = std::max(1, int(std::lround(RingDiameter(b))) - 2);
        blemish.width = blemish.height = side;
        blemish.left = int(b.x) - side / 2;
        blemish.top = int(b.y) - side / 2;
        blemish.counted = true;
        result.blemishes.push_back(blemish);
    }
    return result;
}

ResultPictureWindow::ResultPictureWindow(const ReportInspection& inspection, QImage picture, QWidget* parent)
    : QWidget(parent, Qt::Window), inspection_(inspection), result_(OverlayResultOf(inspection)), picture_(std::move(picture)) {
    // The window flag makes it top-level even with a parent, and it deletes itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Titled by serial, or by source when there is no serial, then the saved time in local time.
    setWindowTitle(QString("%1 %2").arg(inspection.serial.isEmpty() ? inspection.source : inspection.serial,
                                         QDateTime::fromMSecsSinceEpoch(inspection.savedUtc).toString("yyyy-MM-dd HH:mm:ss")));
}

QSize ResultPictureWindow::sizeHint() const {
    if (picture_.isNull()) return {480, 320};
    // The picture fitted into 1000×750 with its aspect kept, but not beyond its own size unless
    // that is under 320×240. Examples: 4000×3000 gives 1000×750, 640×480 stays 640×480, and
    // 200×150 gives 320×240.
    return picture_.size().scaled(QSize(1000, 750), Qt::KeepAspectRatio).boundedTo(picture_.size().expandedTo({320, 240}));
}

void ResultPictureWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(48, 48, 48));
    const int language = LanguageIdxOf(this);
    if (picture_.isNull()) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         ResultsTextOf(ResultsText::PictureMissing, language).arg(inspection_.picturePath));
        return;
    }
    // Fits the picture inside the window with its aspect kept, centred on both axes.
    const QSizeF shown = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, picture_);
    // The saved result's coordinates are of the inspected picture, whose size the saved
    // picture has.
    const double scale = target.width() / std::max(1, inspection_.width > 0 ? inspection_.width : picture_.width());
    DrawInspectionOverlay(
        painter, result_, [&](QPointF p) { return target.topLeft() + p * scale; }, scale, target, 0.5, language);
}

}  // namespace vistrel
