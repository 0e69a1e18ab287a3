#include "FramePump.h"

#include <QImageReader>
#include <QSet>
#include <stdexcept>

#include "BlemishDetector.h"
#include "DetectionView.h"
#include "Dialogs.h"
#include "LocalFileName.h"

namespace vistrel {

QString CutDroppedPath(const QString& path) {
    if (path.size() <= kMaxDroppedPathLength) return path;
    int length = kMaxDroppedPathLength;
    if (path.at(length - 1).isHighSurrogate()) --length;
    return path.left(length);
}

bool TOpenPictureDialog::Execute() {
    const std::optional<QString> confirmed = AppDialogs().OpenPicture(window_.Window(), fileName_, NameFilters());
    if (!confirmed) return false;
    // Qt shows bytes of a name that are not UTF-8 as U+FFFD (or does not list the file,
    // and the operator types its name, such bytes as \xNN): the file keeps its own.
    fileName_ = ResolveTypedFileName(*confirmed);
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

void TFramePump::Timer1Timer(QObject* /*sender*/) {
    // Detection follows at the end of the tick: the detector's helpers wake while the
    // frame is fetched (which may wait for a camera frame still being converted).
    if (view_.DetectEnabled == 1) WakeDetectorHelpers();
    const InspectionSource mode = SourceMode;
    if (mode == InspectionSource::Camera) {
        window_.Button2Click(nullptr);
    } else {
        const QString path = mode == InspectionSource::DroppedFile ? DroppedFileName : OpenPictureDialog1.FileName();
        QImage picture;
        try {
            picture = files_.Load(path);
        } catch (...) {
            const SourceKey key{mode, path};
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
    const bool ticksReadName = SourceMode == InspectionSource::LoadedFile;
    const SourceKey key{InspectionSource::LoadedFile, name};
    if (!FileNameExists(name)) {
        if (ticksReadName) NoteReported(key);
        throw std::runtime_error(kFileDoesNotExist);
    }
    QImage picture;
    try {
        picture = files_.Load(name);
    } catch (...) {
        if (ticksReadName) NoteReported(key);
        throw;
    }
    view_.SetFrame(picture);
    reportedFailure_.reset();
    SourceMode = InspectionSource::LoadedFile;
    if (window_.CameraRunning()) window_.RunStopSequence();
    window_.StartInspection();
}

void TFramePump::HandleFileDrop(int fileCount, const QString& firstPath) {
    TakeGivenFiles(fileCount, CutDroppedPath(firstPath));
}

void TFramePump::HandleCommandLineFiles(int fileCount, const QString& firstPath) {
    TakeGivenFiles(fileCount, firstPath);
}

void TFramePump::TakeGivenFiles(int fileCount, const QString& path) {
    SourceMode = InspectionSource::DroppedFile;
    if (window_.CameraRunning()) window_.RunStopSequence();
    if (fileCount > 1) {
        AppDialogs().ShowMessage(QString::fromLatin1(kTooManyFilesDropped));
    } else {
        DroppedFileName = path;
        try {
            view_.SetFrame(files_.Load(DroppedFileName));
            reportedFailure_.reset();
        } catch (...) {
            // Shown here; the ticks on this name stay quiet about it.
            NoteReported({InspectionSource::DroppedFile, DroppedFileName});
            AppDialogs().ShowMessage(QString::fromLatin1(kUnsupportedImageFile));
        }
    }
    window_.StartInspection();
}

}  // namespace vistrel
