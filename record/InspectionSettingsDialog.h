#pragma once
// The inspection settings dialog: zone, centre region, criteria, counting (smallest
// contrast, automatic or in gray levels, smallest depth, the blemishes looked for),
// picture check, the marks the view shows, results folder, station, operator and the
// automatic saving of failures. Its fields only take values in their ranges; OK also
// checks that they fit together.

#include <QDialog>

#include "StationSettings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace vistrel {

class InspectionSettingsDialog : public QDialog {
    Q_OBJECT
public:
    InspectionSettingsDialog(const StationSettings& settings, QWidget* parent = nullptr);

    // The settings as the fields show them.
    StationSettings Settings() const;
    // What is wrong with them, or empty.
    QString Problem() const;

    void accept() override;

private:
    void ShowZoneFields();
    void ShowContrastField();

    StationSettings original_;
    QComboBox* zoneMode_;
    QDoubleSpinBox *margin_, *centreX_, *centreY_, *radius_, *centreFraction_;
    QSpinBox *minArea_, *maxCentre_, *maxOuter_, *maxArea_;
    QCheckBox* minContrastAuto_;
    QDoubleSpinBox *minContrast_, *minDepth_;
    QComboBox* polarity_;
    QDoubleSpinBox *levelMin_, *levelMax_, *maxClipped_;
    QComboBox* paint_;
    QLineEdit *folder_, *station_, *operator_;
    QLineEdit* database_;
    QCheckBox* saveEveryFailure_;
};

}  // namespace vistrel
