/*
 * Reads the style sheet from its resource. Only non-blank content switches the application to
 * Fusion and applies the sheet; otherwise an error box says why.
 */
#include "GlossyStyle.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include "Dialogs.h"

namespace vistrel {

bool ApplyGlossyStyle(QApplication& app, const QString& resource) {
    QFile file(resource);
    QString reason;
    QByteArray sheet;
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        sheet = file.readAll();
        // A sheet of only whitespace fails like an unreadable file.
        if (sheet.trimmed().isEmpty()) reason = QStringLiteral("The style is empty.");
    }
    if (!reason.isEmpty()) {
        AppDialogs().ShowError(QStringLiteral("The style \"Glossy\" cannot be applied: %1").arg(reason));
        return false;
    }
    // The sheet is drawn over Fusion, which looks the same on every desktop.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    // Without Fusion the sheet still goes over the current style.
    app.setStyleSheet(QString::fromUtf8(sheet));
    return true;
}

}  // namespace vistrel
