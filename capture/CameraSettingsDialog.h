#pragma once
// "Camera settings...": the running camera's controls as sliders (with their value) and
// "Automatic" check boxes, each change applied at once and remembered for that camera,
// and "Lock for inspection". A control the camera does not have shows disabled; without
// a running camera, or for a camera without a V4L2 device node, the dialog shows no
// controls and a sentence saying why.
//
// The dialog is a child of the main window, so the language switch reaches its
// captions; it shows them in the language in force when it is made.

#include <QDialog>

#include <optional>
#include <vector>

#include "CameraControlAccess.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vistrel {

class CameraSettingsKeeper;

class CameraSettingsDialog : public QDialog {
    Q_OBJECT
public:
    CameraSettingsDialog(CameraSettingsKeeper& keeper, QWidget* parent);

    // Shows the running camera's controls and their values as they are now.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        CameraSetting value;
        std::optional<CameraSetting> automatic;
        QLabel* label = nullptr;
        QSlider* slider = nullptr;
        QSpinBox* number = nullptr;
        QCheckBox* automaticBox = nullptr;
    };
    void AddRow(const char* name, CameraSetting value, std::optional<CameraSetting> automatic);
    void ValueChosen(const Row& row, int value);
    void AutomaticChosen(const Row& row, bool automatic);

    CameraSettingsKeeper& keeper_;
    std::vector<Row> rows_;
    QWidget* controls_ = nullptr;
    QLabel* noCamera_ = nullptr;
    QLabel* noNode_ = nullptr;
    QPushButton* lock_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace vistrel
