/*
 * Carries out the station's side of the main window: settings, automatic and asked-for saving of
 * results, inspection profiles and the results folder. Every change of settings, whether from the
 * settings file, the dialog, a profile or tuning, goes through Apply, which hands them to the
 * database and the detection view and lets automatic saving run again. The view's Inspected signal
 * drives automatic saving: AutoSavePolicy decides whether a save is due, RoomForAutomaticSave
 * checks the disk, and Save writes the files through SaveResult and then gives a row to the
 * database. settings_, autoSaveStopped_ and profilePath_ are shared by these paths.
 */
#include "InspectionStation.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>
#include <memory>

#include "DetectionView.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "Inspection.h"
#include "InspectionProfile.h"
#include "InspectionSettingsDialog.h"
#include "ParameterPanel.h"
#include "PictureLoader.h"
#include "StationDatabase.h"
#include "StationSettingsFile.h"
#include "CaptionTables.h"
#include "StationTexts.h"
#include "TuningDialog.h"
#include "TuningTexts.h"
#include "ViewSettingsFile.h"

namespace vistrel {

// Each verdict of the view reaches Inspected, and the end of inspection is passed to the policy's
// Stopped.
InspectionStation::InspectionStation(TForm2& view, QWidget* window, std::function<PictureSource()> source)
    : QObject(window), view_(view), window_(window), source_(std::move(source)), database_(new StationDatabase(window)) {
    // From here on the station owns the database and it is destroyed with the station.
    database_->setParent(this);
    connect(&view_, &TForm2::Inspected, this, &InspectionStation::Inspected);
    connect(&view_, &TForm2::InspectionStopped, this, [this] { autoSave_.Stopped(); });
}

// The clock starts on its first reading, so that reading is 0 and later ones count from it. Copies
// of `sources` share one timer through the shared pointer.
AutoSaveSources SystemAutoSaveSources() {
    AutoSaveSources sources;
    sources.nowMs = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid()) clock->start();
        return clock->elapsed();
    };
    // Climbs to the nearest existing folder, stopping at a root or when a path is its own parent.
    // For example, a missing "/data/results/new" under an existing "/data" measures the volume of
    // "/data". An invalid volume gives -1 ("unknown").
    sources.freeBytes = [](const QString& folder) {
        QFileInfo existing(folder);
        while (!existing.exists() && !existing.isRoot() && existing.absolutePath() != existing.absoluteFilePath())
            existing.setFile(existing.absolutePath());
        const QStorageInfo volume(existing.absoluteFilePath());
        return volume.isValid() ? volume.bytesAvailable() : qint64(-1);
    };
    return sources;
}

// The view settings come from the same file and are put in place before the single Apply.
void InspectionStation::Load(const QString& settingsPath) {
    StationSettings settings = ReadStationSettings(settingsPath);
    settings.view = ReadViewSettings(settingsPath);
    Apply(settings);
}

void InspectionStation::Store(ProfileDocument& document) const {
    WriteStationSettings(document, settings_);
    WriteViewSettings(document, settings_.view);  // its section after the station's
}

// Clearing autoSaveStopped_ here means any Apply, even OK in the dialog with unchanged values,
// resumes a stopped automatic saving. update() repaints the view with the new marks.
void InspectionStation::Apply(const StationSettings& settings) {
    settings_ = settings;
    autoSaveStopped_ = false;
    database_->Use(settings_.records);
    view_.SetInspectionSettings(settings_.inspection);
    view_.SetMarkPainting(settings_.view.paint);
    view_.update();
}

// The dialog starts from the settings in force, and cancelling it changes nothing.
void InspectionStation::OpenSettingsDialog() {
    InspectionSettingsDialog dialog(settings_, window_);
    if (dialog.exec() == QDialog::Accepted) Apply(dialog.Settings());
}

void InspectionStation::SaveResultAsked() {
    if (view_.Image1Bitmap().isNull()) {
        AppDialogs().ShowMessage(QStringLiteral("There is no picture to save yet."));
        return;
    }
    // Proposes the next serial after the last one, for example "A-0099" becomes "A-0100".
    const std::optional<QString> serial =
        AppDialogs().AskText(window_, StationTextOf(StationText::SaveResultTitle, LanguageIdxOf(window_)),
                             StationTextOf(StationText::SerialPrompt, LanguageIdxOf(window_)), NextSerial(settings_.records.lastSerial));
    if (!serial) return;
    // The remembered serial moves only after a successful save with a non-blank serial. A blank
    // serial still saves, but the next proposal stays the same.
    if (Save(serial->trimmed()) && !serial->trimmed().isEmpty()) settings_.records.lastSerial = serial->trimmed();
}

void InspectionStation::Inspected(const InspectionResult& result) {
    // The clock is read for every result, so the policy sees each verdict even while automatic
    // saving is off or stopped.
    const qint64 now = autoSaveSources_.nowMs();
    const bool due = autoSave_.Due(result.verdict == Verdict::Fail, now);
    // A folder that cannot be written is reported once; automatic saving then waits until
    // the settings change, rather than open a box at every turn of a flickering verdict.
    if (!due || !settings_.records.saveEveryFailure || autoSaveStopped_ || !RoomForAutomaticSave()) return;
    // The policy is told of the save before it is tried. A failed save sets autoSaveStopped_,
    // which holds until the next Apply.
    autoSave_.Saved(now);
    autoSaveStopped_ = !Save(QString());
}

// An unknown free space (< 0) counts as room, so only a measured shortage stops saving. The
// message gives the limit in MiB by integer division.
bool InspectionStation::RoomForAutomaticSave() {
    const QString folder = ResultsFolder(settings_.records);
    const qint64 free = autoSaveSources_.freeBytes(folder);
    if (free < 0 || free >= AutoSavePolicy::kMinFreeBytes) return true;
    autoSaveStopped_ = true;
    AppDialogs().ShowError(StationTextOf(StationText::AutoSaveStoppedDiskLow, LanguageIdxOf(window_))
                               .arg(QDir::toNativeSeparators(folder),
                                    QString::number(AutoSavePolicy::kMinFreeBytes / (1024 * 1024))));
    return false;
}

bool InspectionStation::Save(const QString& serial) {
    // The frame in view with its marks and the result made on it, with the parameters it
    // was made with. When there is none for this very frame (detection off, or a new
    // picture arrived since), the frame is inspected now on a copy, so that a record
    // always carries the verdict of its own picture, a drifted camera's "invalid" included.
    QImage frame = view_.Image1Bitmap();
    InspectionResult result;
    // By default, the parameters in force on the sliders. They are replaced by those the last
    // result was made with when that result belongs to this frame.
    int blur = view_.Parameters().GaussianBlurIdx, threshold = view_.Parameters().ThresholdValue;
    InspectionSettings inspection = settings_.inspection;
    if (view_.LastResultIsCurrent()) {
        result = *view_.LastResult();
        blur = view_.LastResultBlur(), threshold = view_.LastResultThreshold();
        inspection = view_.LastResultSettings();
    } else {
        // `unmarked` keeps the view's picture as it was, and the marks go onto a detached copy, so
        // the view's own picture is not drawn on.
        const QImage unmarked = frame;
        frame = frame.copy();
        result = InspectFrame(ViewOfImage(frame), blur, threshold, inspection, view_.InvalidReasons());
        // The marks as the view would show them.
        if (view_.MarkPaintingInForce() == MarkPainting::Counted)
            KeepOnlyCountedMarks(ViewOfImage(frame),
                                ConstBitmapView(unmarked.constBits(), unmarked.width(), unmarked.height(),
                                                unmarked.bytesPerLine()),
                                result.blemishes);
    }
    const QString id = NewResultId();  // the result's own from now on: a resend cannot double it
    // Without a source function, the picture and camera fields of the record stay empty.
    const PictureSource source = source_ ? source_() : PictureSource{};
    RecordContext context;
    context.serial = serial;
    context.operatorName = settings_.records.operatorName;
    context.station = settings_.records.station;
    context.pictureFile = source.pictureFile;
    context.cameraName = source.cameraName;
    context.cameraFormat = source.cameraFormat;
    context.time = QDateTime::currentDateTime();
    context.gaussianBlurIdx = blur;
    context.thresholdValue = threshold;
    context.settings = inspection;
    const QString folder = ResultsFolder(settings_.records);
    try {
        // SaveResult throws RecordError on failure, so lastSaved_ changes only when a save
        // succeeds. A non-empty repair text is shown to the operator.
        lastSaved_ = SaveResult(folder, frame, result, context);
        if (!lastSaved_->repair.isEmpty()) AppDialogs().ShowMessage(lastSaved_->repair);
        // The files first: the database is told about a record that is complete.
        database_->Use(settings_.records);
        database_->Deliver(RecordedRow(id, result, context, *lastSaved_));
        return true;
    } catch (const RecordError& e) {
        AppDialogs().ShowError(QStringLiteral("The result could not be saved in \"%1\".\n%2")
                                   .arg(QDir::toNativeSeparators(folder), QString::fromUtf8(e.what())));
        return false;
    }
}

namespace {

QStringList ProfileFilters(int language) {
    return {StationTextOf(StationText::ProfileFilter, language), StationTextOf(StationText::AllFilesFilter, language)};
}

}  // namespace

void InspectionStation::LoadProfileAsked(ParameterPanel& panel) {
    const int language = LanguageIdxOf(window_);
    const std::optional<QString> path = AppDialogs().OpenFile(
        window_, StationTextOf(StationText::LoadProfileTitle, language), profilePath_, ProfileFilters(language));
    if (!path) return;
    // A key the profile lacks takes its default, as in the settings file; Blur and
    // Threshold it lacks are left to the sliders.
    const DetectorParameters held = view_.Parameters();
    // Starts from default inspection settings and the view's current detector parameters, so keys
    // missing from the file keep those values.
    InspectionProfile profile{InspectionSettings{}, held};
    if (const QString error = LoadInspectionProfile(*path, profile); !error.isEmpty()) {
        AppDialogs().ShowError(StationTextOf(StationText::ProfileNotLoaded, language).arg(QDir::toNativeSeparators(*path)) +
                               "\n" + error);
        return;
    }
    // The remembered path changes only when the profile is used, so a refused profile leaves the
    // file dialogs starting where they did.
    if (ApplyProfile(profile, *path, panel)) profilePath_ = *path;
}

bool InspectionStation::ApplyProfile(const InspectionProfile& profile, const QString& source, ParameterPanel& panel) {
    const int language = LanguageIdxOf(window_);
    // An empty text means the settings fit together; otherwise the text is the reason, and nothing
    // is applied.
    if (const char* refused = CheckInspectionSettings(profile.inspection); *refused != '\0') {
        AppDialogs().ShowError(StationTextOf(StationText::ProfileNotLoaded, language).arg(QDir::toNativeSeparators(source)) +
                               "\n" + QString::fromUtf8(refused));
        return false;
    }
    // The sliders are compared with their values before Apply. For example, held 3/120 and a
    // profile with 3/140 moves them; if the panel refuses, the message names 3 and 140.
    const DetectorParameters held = view_.Parameters();
    StationSettings settings = settings_;
    settings.inspection = profile.inspection;
    Apply(settings);
    const DetectorParameters& wanted = profile.detector;
    if ((wanted.GaussianBlurIdx != held.GaussianBlurIdx || wanted.ThresholdValue != held.ThresholdValue) &&
        !panel.MoveSliders(wanted.GaussianBlurIdx, wanted.ThresholdValue))
        AppDialogs().ShowMessage(StationTextOf(StationText::SlidersHeld, language)
                                     .arg(wanted.GaussianBlurIdx)
                                     .arg(wanted.ThresholdValue));
    return true;
}

void InspectionStation::TuneFromSamplesAsked(ParameterPanel& panel) {
    // The dialog starts from the folders and profile path used last.
    TuningDialog dialog(settings_.inspection, tuningFolders_[0], tuningFolders_[1], profilePath_, LanguageIdxOf(window_),
                        window_);
    dialog.exec();
    // The folders and profile path are kept whether or not anything was applied, so the next
    // tuning starts there. An applied setting is refused or used as a loaded profile would be,
    // named by the dialog's title.
    tuningFolders_[0] = dialog.OkFolder();
    tuningFolders_[1] = dialog.NgFolder();
    profilePath_ = dialog.ProfilePath();
    if (dialog.Applied())
        ApplyProfile(*dialog.Applied(), TuningTextOf(TuningText::DialogTitle, LanguageIdxOf(window_)), panel);
}

void InspectionStation::SaveProfileAsked() {
    const int language = LanguageIdxOf(window_);
    const std::optional<QString> path =
        AppDialogs().SaveFile(window_, StationTextOf(StationText::SaveProfileTitle, language), profilePath_,
                              ProfileFilters(language), QStringLiteral("ini"));
    if (!path) return;
    // The profile saved pairs the inspection settings in force with the detector's current
    // parameters. The path is remembered only when writing succeeded.
    const QString error = SaveInspectionProfile(*path, InspectionProfile{settings_.inspection, view_.Parameters()});
    if (error.isEmpty())
        profilePath_ = *path;
    else
        AppDialogs().ShowError(StationTextOf(StationText::ProfileNotSaved, language).arg(QDir::toNativeSeparators(*path)) +
                               "\n" + error);
}

void InspectionStation::OpenResultsFolder() {
    const QString folder = ResultsFolder(settings_.records);
    // The folder is created first so there is something to open. A failure to create it or to open
    // it gives the same error.
    if (!QDir().mkpath(folder) || !AppDesktop().OpenUrl(QUrl::fromLocalFile(folder)))
        AppDialogs().ShowError(QStringLiteral("The results folder \"%1\" could not be opened.").arg(folder));
}

}  // namespace vistrel
