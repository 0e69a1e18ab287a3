#pragma once
// The inspection station beside the main window: holds the station's settings, hands the
// inspection settings and the marks to show to the detection view, runs the settings
// dialog, loads and saves inspection profiles, saves results for the record (asked for,
// or each time the verdict turns to FAIL) and opens the results folder. The main window
// creates it, forwards its menu items and close to it.

#include <QObject>
#include <functional>
#include <optional>

#include "AutoSavePolicy.h"
#include "InspectionResult.h"
#include "ResultRecorder.h"
#include "StationSettings.h"

class QWidget;

namespace vistrel {

class ParameterPanel;
class ProfileDocument;
class StationDatabase;
struct InspectionProfile;
class TForm2;  // kept name: the detection view

// Where the picture under inspection comes from, for the record.
struct PictureSource {
    QString pictureFile;  // a picture file, or empty for a camera
    QString cameraName;
    QString cameraFormat;
};

// What automatic saving reads from outside the station; tests give their own.
struct AutoSaveSources {
    std::function<qint64()> nowMs;                            // a steady clock
    std::function<qint64(const QString& folder)> freeBytes;  // free on the folder's disk; < 0: unknown
};
// The running program's: a monotonic clock, and the free space of the folder's disk (of
// its nearest existing parent while the folder is not made yet).
AutoSaveSources SystemAutoSaveSources();

class InspectionStation : public QObject {
    Q_OBJECT
public:
    InspectionStation(TForm2& view, QWidget* window, std::function<PictureSource()> source);
    void SetAutoSaveSources(AutoSaveSources sources) { autoSaveSources_ = std::move(sources); }

    // Reads the station's sections of the settings file (Inspection, Records, View) and
    // applies them.
    void Load(const QString& settingsPath);
    // Puts the station's entries into the settings being written.
    void Store(ProfileDocument& document) const;

    const StationSettings& Settings() const { return settings_; }
    // New settings, used by the detector from the next frame.
    void Apply(const StationSettings& settings);

    // The menu items.
    void OpenSettingsDialog();
    void SaveResultAsked();
    void OpenResultsFolder();
    // Inspection / Load profile...: a profile chosen in a file dialog becomes the station's
    // inspection settings, and its Blur and Threshold go onto `panel`'s sliders (the
    // selected preset takes them). A profile that cannot be used changes nothing.
    void LoadProfileAsked(ParameterPanel& panel);
    // Inspection / Save profile...: the inspection settings in force with the detector's
    // parameters in force, into a file chosen in a file dialog.
    void SaveProfileAsked();
    // Inspection / Tune from samples...: the tuning dialog (TuningDialog.h) on folders of
    // OK and NG pictures; its "Apply" makes the chosen setting the station's inspection
    // settings as a loaded profile does, its blur and threshold onto `panel`'s sliders.
    void TuneFromSamplesAsked(ParameterPanel& panel);

    // The record last saved (for the operator's information and for tests).
    const std::optional<SavedResult>& LastSaved() const { return lastSaved_; }
    // Where saved results go besides their files.
    StationDatabase& Database() { return *database_; }

private:
    // Follows the verdicts of the view; saves on each turn to FAIL when asked to
    // (AutoSavePolicy), while the results folder's disk has room.
    void Inspected(const InspectionResult& result);
    // Saves the frame in view with `serial`; reports a failure in a message box.
    bool Save(const QString& serial);
    // A profile's inspection settings in force and its Blur and Threshold onto the
    // sliders (or the message that the Default Value holds them). Refused with a message,
    // changing nothing, when the settings do not fit together; `source` names it.
    bool ApplyProfile(const InspectionProfile& profile, const QString& source, ParameterPanel& panel);
    // False, after one message, when the results folder's disk is nearly full.
    bool RoomForAutomaticSave();

    TForm2& view_;
    QWidget* window_;
    std::function<PictureSource()> source_;
    StationSettings settings_;
    std::optional<SavedResult> lastSaved_;
    StationDatabase* database_;  // a child of this object
    AutoSavePolicy autoSave_;
    AutoSaveSources autoSaveSources_ = SystemAutoSaveSources();
    // Automatic saving stopped after a failed save or on a nearly full disk (reported
    // once); it starts again when the settings are applied again.
    bool autoSaveStopped_ = false;
    QString profilePath_;  // the profile loaded or saved last: where the file dialogs start
    QString tuningFolders_[2];  // the OK and NG folders tuned on last: where the choosers start
};

}  // namespace vistrel
