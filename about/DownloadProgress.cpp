/*
 * Runs one FileDownload inside a local event loop while a non-modal progress dialog shows the
 * bytes received, the total and the rate. The download is cancelled by the dialog's Cancel, by the
 * application quitting, or by a close event to any top-level window, which is caught through an
 * application-wide event filter that exists only while the download runs.
 */
#include "DownloadProgress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLocale>
#include <QWidget>

#include "DownloadName.h"
#include "HttpTransfer.h"

namespace vistrel {

namespace {

// Cancels the download at the first close request to any window of the program.
class CloseRequestWatch : public QObject {
public:
    explicit CloseRequestWatch(FileDownload& download) : download_(download) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CloseRequestWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only top-level windows count; a close sent to a child widget does not cancel.
        if (event->type() == QEvent::Close && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            download_.Cancel();
        return false;  // the window closes as it would anyway
    }

private:
    FileDownload& download_;
};

}  // namespace

QString DownloadProgressText(const QString& name, qint64 received, qint64 total, double bytesPerSecond) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString amount = english.formattedDataSize(received);
    // A negative total means the size is unknown, and it is left out of the text.
    if (total >= 0) amount += QStringLiteral(" of ") + english.formattedDataSize(total);
    return QStringLiteral("Downloading ") + ElidedFileName(name) + QStringLiteral("\n") + amount +
           QStringLiteral(", ") + english.formattedDataSize(static_cast<qint64>(bytesPerSecond)) +
           QStringLiteral("/s");
}

void RunDownloadWithProgress(FileDownload& download, const QString& name, QWidget* owner) {
    QProgressDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("DownloadProgress"));
    dialog.setWindowTitle(QStringLiteral("Download"));
    dialog.setWindowModality(Qt::NonModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    // A range of 0 to 0 shows a busy indicator until a total arrives.
    dialog.setRange(0, 0);
    dialog.setLabelText(DownloadProgressText(name, 0, -1, 0.0));

    QEventLoop loop;
    QObject::connect(&download, &FileDownload::finished, &loop, &QEventLoop::quit);
    QObject::connect(&download, &FileDownload::progress, &dialog, [&](qint64 received, qint64 total) {
        // The bar counts in KiB so that files over 2 GiB fit its int range.
        if (total > 0) {
            // The maximum is one more than the total in KiB, so it stays above zero: a 500-byte
            // total gives a range of 0 to 1, and 3221225472 bytes give 0 to 3145729.
            dialog.setRange(0, static_cast<int>(total / 1024) + 1);
            dialog.setValue(static_cast<int>(received / 1024));
        }
        dialog.setLabelText(DownloadProgressText(name, received, total, download.BytesPerSecond()));
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &download, &FileDownload::Cancel);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &download, &FileDownload::Cancel);
    // The filter is installed before Start and removed when this function returns.
    const CloseRequestWatch watch(download);

    download.Start();
    // A download that is no longer running once Start returns ends here, with no dialog shown and
    // no loop entered.
    if (download.CurrentState() != FileDownload::State::Running) return;
    dialog.show();
    loop.exec();
}

}  // namespace vistrel
