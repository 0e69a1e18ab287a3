#pragma once
// Runs an update download while a progress window shows what has arrived, how fast,
// and offers Cancel. The rest of the program keeps taking input meanwhile; a close
// request to any window, or the end of the application, cancels the download.

#include <QProgressDialog>
#include <QString>

namespace vistrel {

class FileDownload;

// "Downloading <name>" and, below it, "<received> of <total>, <rate>/s" (the total
// left out when the server sent none).
QString DownloadProgressText(const QString& name, qint64 received, qint64 total, double bytesPerSecond);

// Starts `download` and returns when it has ended (saved, failed or cancelled). The
// progress window belongs to `owner` and shows `name` (elided when long).
void RunDownloadWithProgress(FileDownload& download, const QString& name, QWidget* owner);

}  // namespace vistrel
