#include "FramePump.h"

#include <QImageReader>
#include <QSet>
#include <stdexcept>

#include "BlemishDetector.h"
#include "DetectionView.h"
#include "Dialogs.h"
#include "LocalFileName.h"

namespace vistrel {

int SourceMode = 0;
QString DroppedFileName;

QString CutDroppedPath(const QString& path) {
    if (path.size() <= kMaxDroppedPathLength) return path;
    int length = kMaxDroppedPathLength;
    if (path.at(length - 1).isHighSurrogate()) --length;
    return path.left(length);
}

bool TOpenPictureDialog::Execute() {
    const std::optional<QString> confirmed = AppDialogs().OpenPicture(window_.Window(), fileName_, NameFilters());
    if (!confirmed) return false;
    // Qt shows bytes of a name that are not UTF-8 as U+FFFD; the file keeps its own.
    fileName_ = ResolveDecodedFileName(*confirmed);
    return true;
}

QStringList TOpenPictureDialog::NameFilters() {
    QStringList patterns;
    QStringList perType;
    QSet<QByteArray> seen;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QByteArray suffix = format.toLower();
        if (seen.contains(suffix)) continue;
        seen.insert(suffix);
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(suffix);
        patterns << pattern;
        perType << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(suffix).toUpper(), pattern);
    }
    QStringList filters;
    filters << QStringLiteral("All pictures (%1)").arg(patterns.join(QLatin1Char(' ')));
    filters << perType;
    filters << QStringLiteral("All files (*)");
    return filters;
}

TFramePump::TFramePump(FramePumpWindow& window, TForm2& view)
    : OpenPictureDialog1(window), window_(window), view_(view) {}

TFramePump::SourceKey TFramePump::FileSourceKey(int mode, const QString& path) {
    return {mode == 1 ? 1 : 2, path};
}

void TFramePump::Timer1Timer(QObject* /*sender*/) {
    // Detection follows at the end of the tick: the detector's helpers wake while the
    // frame is fetched (which may wait for a camera frame still being converted).
    if (DetectEnabled == 1) WakeDetectorHelpers();
    const int mode = SourceMode;
    if (mode == 0) {
        window_.Button2Click(nullptr);
    } else {
        const QString path = mode == 1 ? DroppedFileName : OpenPictureDialog1.FileName();
        QImage picture;
        try {
            picture = files_.Load(path);
        } catch (...) {
            const SourceKey key = FileSourceKey(mode, path);
            if (reportedFailure_ == key) return;
            NoteReported(key);
            throw;
        }
        reportedFailure_.reset();
        view_.SetFrame(picture);
    }
    view_.FormCreate(window_.Window());
}

void TFramePump::Loadfile1Click(QObject* /*sender*/) {
    if (!OpenPictureDialog1.Execute()) return;
    const QString name = OpenPictureDialog1.FileName();
    // In the loaded-file state the ticks read the new name at once; the failure shown
    // here is the one they would report.
    const bool ticksReadName = SourceMode != 0 && SourceMode != 1;
    if (!FileNameExists(name)) {
        if (ticksReadName) NoteReported(FileSourceKey(2, name));
        throw std::runtime_error(kFileDoesNotExist);
    }
    QImage picture;
    try {
        picture = files_.Load(name);
    } catch (...) {
        if (ticksReadName) NoteReported(FileSourceKey(2, name));
        throw;
    }
    view_.SetFrame(picture);
    reportedFailure_.reset();
    SourceMode = 2;
    if (window_.CameraRunning()) window_.RunStopSequence();
    window_.StartInspection();
}

void TFramePump::HandleFileDrop(int fileCount, const QString& firstPath) {
    SourceMode = 1;
    if (window_.CameraRunning()) window_.RunStopSequence();
    if (fileCount > 1) {
        AppDialogs().ShowMessage(QString::fromLatin1(kTooManyFilesDropped));
    } else {
        DroppedFileName = CutDroppedPath(firstPath);
        try {
            view_.SetFrame(files_.Load(DroppedFileName));
            reportedFailure_.reset();
        } catch (...) {
            // Shown here; the ticks on this name stay quiet about it.
            NoteReported(FileSourceKey(1, DroppedFileName));
            AppDialogs().ShowMessage(QString::fromLatin1(kUnsupportedImageFile));
        }
    }
    window_.StartInspection();
}

}  // namespace vistrel
