#pragma once
// Inspection / "Tune from samples...": a folder of OK pictures and one of NG pictures,
// the tuning sweep over them run off the GUI thread (SampleTuning.h) with its progress
// and a Cancel, then the chosen setting in words, every sample under it in a table and a
// chart. "Apply" hands the chosen setting back to the station as a profile; "Save
// profile..." writes it as one. Closing or cancelling changes nothing.

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

#include "InspectionProfile.h"
#include "SampleTuning.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;

namespace vistrel {

class TuningChart;

class TuningDialog : public QDialog {
    Q_OBJECT
public:
    // `base`: the station's inspection settings, which the sweep keeps but for what it
    // tries. The folders and the profile path are where the choosers start.
    TuningDialog(const InspectionSettings& base, const QString& okFolder, const QString& ngFolder,
                 const QString& profilePath, int language, QWidget* parent);
    ~TuningDialog() override;

    // The profile of the chosen setting once "Apply" was pressed (the dialog is then
    // accepted); nothing otherwise.
    const std::optional<InspectionProfile>& Applied() const { return applied_; }
    QString OkFolder() const { return folders_[0]; }
    QString NgFolder() const { return folders_[1]; }
    QString ProfilePath() const { return profilePath_; }

    // What the dialog shows, for the station and for tests.
    bool Running() const { return thread_ != nullptr; }
    const std::optional<TuningOutcome>& Outcome() const { return outcome_; }
    // The profile of the chosen setting, when the samples were separated.
    std::optional<InspectionProfile> ChosenProfile() const;

    void ChooseFolder(int side);  // 0: OK, 1: NG
    void StartRun();
    void CancelRun();
    void SaveProfileAsked();

signals:
    void RunFinished();

protected:
    void reject() override;

private:
    void ShowFolder(int side);
    void Finished();
    void ShowOutcome();
    void ShowStatus(const QString& text);
    void StopAndWait();
    QString PictureName(int index) const;
    QString InUnits(double strength) const;

    InspectionSettings base_;
    QString folders_[2];
    QStringList pictures_[2];
    QString profilePath_;
    int language_;

    std::unique_ptr<SampleTuning> tuning_;
    QThread* thread_ = nullptr;
    std::atomic<bool> cancel_{false};
    bool completed_ = false;  // the last run did every picture
    std::optional<TuningOutcome> outcome_;
    std::optional<InspectionProfile> applied_;

    QLabel* folderLabels_[2] = {};
    QLabel* countLabels_[2] = {};
    QPushButton* chooseButtons_[2] = {};
    QPushButton* runButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* summary_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QTableWidget* table_ = nullptr;
    TuningChart* chart_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace vistrel
